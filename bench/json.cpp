// Parse, indented write and compact write of a ~1 MB save-like document,
// beside RapidJSON (DOM) and nlohmann::json on the same bytes.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <string>

#include "foundation/JsonParser.h"
#include "foundation/JsonWriter.h"
#include "support/RatioReporter.h"

namespace {

// A profile save: per-level tables of object states, inventories, journals
// with escaped texts, integer counters and float positions.
std::unique_ptr<vk_DataTable> MakeSaveDocument() {
    // Builds 400 level tables with 24 object entries and 4 journal lines each, so most of the
    // document's bytes are in the per-level tables.
    auto root = std::make_unique<vk_DataTable>();
    // The embedded quotes make the writer escape text even at the top level.
    root->SetValue("profile_name", "Player \"One\"");
    root->SetValue("version", 3);
    vk_DataTable* levels = root->NewTable("levels");
    for (int level = 0; level < 400; ++level) {
        vk_DataTable* state = levels->NewTable("level_" + std::to_string(level));
        state->SetValue("visited", level % 3 != 0);
        // The multiples of 13.375 used here, up to 399 × 13.375 = 5336.625, are exact in float, so
        // these values show formatting cost without rounding.
        state->SetValue("time_spent", level * 13.375f);
        vk_DataArray* objects = state->NewArray("objects");
        for (int object = 0; object < 24; ++object) {
            vk_DataTable* entry = objects->PushTable();
            entry->SetValue("name", "obj_" + std::to_string(level) + "_" + std::to_string(object));
            entry->SetValue("x", object * 31.5f + level);
            entry->SetValue("y", object * -7.25f);
            // This gives 0, 0.1, … 0.9, which are mostly not exact in binary, so float printing is
            // exercised beyond the exact values above.
            entry->SetValue("alpha", (object % 10) / 10.0f);
            entry->SetValue("found", object % 2 == 0);
            entry->SetValue("clicks", object * level);
            vk_DataArray* tags = entry->NewArray("tags");
            tags->PushValue("hidden");
            // Each tags array mixes a string and an integer, so arrays of more than one value type
            // are parsed and written.
            tags->PushValue(object % 4);
        }
        vk_DataArray* journal = state->NewArray("journal");
        // Each line carries a newline, a tab, quotes, backslashes and one two-byte UTF-8
        // character, so escaping and unescaping are part of every write and parse.
        for (int line = 0; line < 4; ++line)
            journal->PushValue("Entry " + std::to_string(line) + ":\n\t\"Look\" under the \\old\\ rug \xC3\xA9");
    }
    vk_DataArray* inventory = root->NewArray("inventory");
    for (int item = 0; item < 200; ++item) inventory->PushValue(item * 7);
    return root;
}

const vk_DataTable& Document() {
    // The document is built on the first call and kept for the life of the process, and every
    // benchmark reads this one tree.
    static const std::unique_ptr<vk_DataTable> document = MakeSaveDocument();
    return *document;
}

const std::string& CompactText() {
    // The engine's own compact output is the input to all three parsers and the source that the
    // RapidJSON and nlohmann write benchmarks reparse, so every library works on the same bytes.
    static const std::string text = vk_JsonWriter().Write(Document(), true);
    return text;
}

void SetBytes(benchmark::State& state, size_t bytes) {
    // Iterations times bytes per iteration gives the throughput column, and doc_bytes records the
    // size behind it.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["doc_bytes"] = static_cast<double>(bytes);
}

// ---- parse ------------------------------------------------------------------

void Parse_Varnok(benchmark::State& state) {
    const std::string& text = CompactText();
    for (auto _ : state) {
        // A new parser and result are made each iteration, so setup and teardown are timed as
        // well.
        auto value = vk_JsonParser().Parse(text);
        benchmark::DoNotOptimize(value.get());
    }
    SetBytes(state, text.size());
}

void Parse_RapidJSON(benchmark::State& state) {
    const std::string& text = CompactText();
    for (auto _ : state) {
        // A fresh Document per iteration puts its allocation and release inside the timing, as
        // with the other parsers.
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    SetBytes(state, text.size());
}

void Parse_Nlohmann(benchmark::State& state) {
    const std::string& text = CompactText();
    for (auto _ : state) {
        auto value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value.is_object());
    }
    SetBytes(state, text.size());
}

// ---- write ------------------------------------------------------------------

template <bool compact>
void Write_Varnok(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = vk_JsonWriter().Write(Document(), compact);
        // Each write gives the same text, so the last size stands for all of them; with no
        // iterations it stays 0.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    SetBytes(state, bytes);
}

template <bool compact>
void Write_RapidJSON(benchmark::State& state) {
    rapidjson::Document document;
    // Parsing happens before the loop, so only serialization is timed.
    document.Parse(CompactText().data(), CompactText().size());
    size_t bytes = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        if constexpr (compact) {
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            document.Accept(writer);
        } else {
            rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
            // A single tab per level matches nlohmann's dump(1, '\t') below.
            writer.SetIndent('\t', 1);
            document.Accept(writer);
        }
        bytes = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    SetBytes(state, bytes);
}

template <bool compact>
void Write_Nlohmann(benchmark::State& state) {
    const nlohmann::json document = nlohmann::json::parse(CompactText());
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = compact ? document.dump() : document.dump(1, '\t');
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    SetBytes(state, bytes);
}

}  // namespace

// The part of each name before the slash groups the three libraries measured on one operation.
BENCHMARK(Parse_Varnok)->Name("Parse/Varnok")->Unit(benchmark::kMillisecond);
BENCHMARK(Parse_RapidJSON)->Name("Parse/RapidJSON")->Unit(benchmark::kMillisecond);
BENCHMARK(Parse_Nlohmann)->Name("Parse/nlohmann")->Unit(benchmark::kMillisecond);
BENCHMARK(Write_Varnok<true>)->Name("WriteCompact/Varnok")->Unit(benchmark::kMillisecond);
BENCHMARK(Write_RapidJSON<true>)->Name("WriteCompact/RapidJSON")->Unit(benchmark::kMillisecond);
BENCHMARK(Write_Nlohmann<true>)->Name("WriteCompact/nlohmann")->Unit(benchmark::kMillisecond);
BENCHMARK(Write_Varnok<false>)->Name("WriteIndented/Varnok")->Unit(benchmark::kMillisecond);
BENCHMARK(Write_RapidJSON<false>)->Name("WriteIndented/RapidJSON")->Unit(benchmark::kMillisecond);
BENCHMARK(Write_Nlohmann<false>)->Name("WriteIndented/nlohmann")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // These calls build the static document and its compact text before any benchmark runs, so
    // Write_Varnok, which calls Document() inside its timed loop, never pays for building it.
    std::printf("document: %zu bytes compact, %zu bytes indented\n", CompactText().size(),
                vk_JsonWriter().Write(Document(), false).size());
    return RunBenchmarksWithRatios(argc, argv);
}
