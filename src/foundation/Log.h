#pragma once
// The engine log: every diagnostic line is broadcast on the mediator as
// "Command_EditorShowLogMesage" and echoed to standard output. The facade's
// subscriber appends it to "save/logfile.txt".

#include <string>

// The compiler checks the format against the C99 printf the build links
// (the build names another archetype where the system's own differs).
#ifndef VARNOK_PRINTF_FORMAT
#define VARNOK_PRINTF_FORMAT printf
#endif
void LogMessage(const char* format, ...) __attribute__((format(VARNOK_PRINTF_FORMAT, 1, 2)));

// Broadcasts and echoes a line that is already formatted.
void LogLine(const std::string& text);

// The same for moments when no script may run (the display connection is
// gone, the process ends): the line reaches the engine's listeners, the log
// file among them, and standard output, but not scripts.
void LogLineWithoutScripts(const std::string& text);
