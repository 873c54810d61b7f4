#pragma once
// The strategy guide: the game's illustrated walkthrough, one XML file
//
//   <xml>
//     <toc><h2>Contents</h2><ul><li>chapter title</li>...</ul></toc>
//     <guide>
//       <chapter><h2>heading</h2>
//         <page><img position="1" src="picture"/>...<ul><li>line</li>...</ul></page>...
//       </chapter>...
//     </guide>
//   </xml>
//
// read into the table the guide's scripts show:
//   {toc = {header = text, chapters = {title, ...}},
//    chapters = {{header = text, pages = {{images = {{position = n, src = path}, ...},
//                                         text = "line&nl&line"}, ...}}, ...}}
// Elements of other names are skipped wherever they stand.

#include <memory>
#include <string>
#include <string_view>

#include "foundation/Data.h"

// The guide in the file at `path` (an engine path); null, with one log line,
// when the file cannot be read or is not well-formed XML.
std::unique_ptr<vk_DataTable> vg_ReadStrategyGuide(const std::string& path);

// The same for the file's bytes; `name` only names the file in the log.
std::unique_ptr<vk_DataTable> vg_ParseStrategyGuide(std::string_view xml, const std::string& name);
