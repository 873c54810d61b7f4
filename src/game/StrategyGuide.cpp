#include "game/StrategyGuide.h"

#include <tinyxml2.h>

#include "assets/FileManager.h"
#include "foundation/Log.h"

namespace {

using tinyxml2::XMLElement;

// An element's text when its first child is text. An "h2" or "li" without
// text reads as the empty text, so that list positions stay in step.
std::string TextOf(const XMLElement& element) {
    const char* text = element.GetText();
    return text ? text : "";
}

std::string AttributeOf(const XMLElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? value : "";
}

bool Is(const XMLElement& element, const char* name) { return std::string_view(element.Name()) == name; }

// The "li" texts of a list, as an array into `lines` or as one text into
// `joined`, where each item but the list's last child element is followed by
// the line-break marker.
void ReadList(const XMLElement& list, vk_DataArray* lines, std::string* joined) {
    for (const XMLElement* item = list.FirstChildElement(); item; item = item->NextSiblingElement()) {
        if (!Is(*item, "li")) continue;
        if (lines) lines->PushValue(TextOf(*item));
        if (joined) *joined += TextOf(*item) + (item->NextSiblingElement() ? "&nl&" : "");
    }
}

void ReadContents(const XMLElement& toc, vk_DataTable& out) {
    for (const XMLElement* child = toc.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (Is(*child, "h2")) out.SetValue("header", TextOf(*child));
        if (Is(*child, "ul")) ReadList(*child, out.NewArray("chapters"), nullptr);  // a later list replaces one before
    }
}

void ReadPage(const XMLElement& page, vk_DataTable& out) {
    vk_DataArray* images = out.NewArray("images");
    for (const XMLElement* child = page.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (Is(*child, "img")) {
            // A missing attribute reads as 0 or the empty path.
            vk_DataTable* image = images->PushTable();
            image->SetValue("position", vk_DataString(AttributeOf(*child, "position")).GetInt());
            image->SetValue("src", AttributeOf(*child, "src"));
        } else if (Is(*child, "ul")) {
            std::string text;
            ReadList(*child, nullptr, &text);
            out.SetValue("text", text);
        }
    }
}

void ReadChapters(const XMLElement& guide, vk_DataArray& out) {
    for (const XMLElement* chapter = guide.FirstChildElement(); chapter; chapter = chapter->NextSiblingElement()) {
        if (!Is(*chapter, "chapter")) continue;
        vk_DataTable* read = out.PushTable();
        vk_DataArray* pages = read->NewArray("pages");
        for (const XMLElement* child = chapter->FirstChildElement(); child; child = child->NextSiblingElement()) {
            if (Is(*child, "h2")) read->SetValue("header", TextOf(*child));
            if (Is(*child, "page")) ReadPage(*child, *pages->PushTable());
        }
    }
}

}  // namespace

std::unique_ptr<vk_DataTable> vg_ParseStrategyGuide(std::string_view xml, const std::string& name) {
    // The guide screens index into "toc" and "chapters" whatever the file
    // holds, so a guide that does not parse still gives both, empty.
    auto guide = std::make_unique<vk_DataTable>();
    vk_DataTable* toc = guide->NewTable("toc");
    vk_DataArray* chapters = guide->NewArray("chapters");
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
        LogMessage("Error: the strategy guide %s is not well-formed XML (%s).", name.c_str(), document.ErrorStr());
        return guide;
    }
    const XMLElement* root = document.RootElement();
    if (!root || !Is(*root, "xml")) return guide;
    // The contents come first and the guide second; either may be missing.
    const XMLElement* first = root->FirstChildElement();
    if (!first) return guide;
    if (Is(*first, "toc")) ReadContents(*first, *toc);
    if (const XMLElement* second = first->NextSiblingElement(); second && Is(*second, "guide"))
        ReadChapters(*second, *chapters);
    return guide;
}

std::unique_ptr<vk_DataTable> vg_ReadStrategyGuide(const std::string& path) {
    vk_FileManager* files = GetFileManager();
    if (!files) return nullptr;
    std::string bytes;
    if (files->ReadData(path, bytes, vk_FileEncoding::Plain) != vk_FileStatus::Ok) return nullptr;
    return vg_ParseStrategyGuide(bytes, path);
}
