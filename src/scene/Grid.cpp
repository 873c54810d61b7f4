/*
 * Plays a deformable mesh read from "<res>.xml": frames of vertices with texture coordinates, and
 * triangles as a flat list of vertex indices. The parsed file is shared through the resource cache
 * under res plus cacheSuffix; each grid copies its frames, builds its index list and, in Start,
 * fetches its picture as an atlas or a plain texture. OnProcess counts a timer down and steps
 * frames, RebuildMesh eases each vertex from the current frame toward the next, and OnDraw maps
 * vertex coordinates into the texture's UV rectangle and draws indexed. LoadResources must run
 * before Start, which uses the texture name it derives.
 */
#include "scene/Grid.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "assets/FileManager.h"
#include "assets/XmlAttributes.h"
#include "foundation/Log.h"
#include "foundation/ScriptHostInterface.h"
#include "render/ResourceCache.h"
#include "scene/ObjectTrack.h"

namespace {

// A value equal in both frames stays exact.
float Toward(float from, float to, float factor) { return from == to ? from : from + (to - from) * factor; }

}  // namespace

// ---- the grid file ------------------------------------------------------------

bool vk_Grid::vk_GridRes::Load(const std::string& resourceName) {
    // Set before reading so a failed read still carries the name.
    name = resourceName;
    vk_FileManager* files = GetFileManager();
    std::string xml;
    if (!files || files->ReadData(resourceName + ".xml", xml, vk_FileEncoding::Plain) != vk_FileStatus::Ok)
        return false;
    return LoadFromText(resourceName, xml);
}

bool vk_Grid::vk_GridRes::LoadFromText(const std::string& resourceName, const std::string& xml) {
    name = resourceName;
    // Every field is reset first, so a reparse keeps nothing of an earlier file and `read` stays
    // false unless parsing succeeds.
    read = false;
    texture.clear();
    fps = 0.0f;
    loop = false;
    frame = 0;
    frames.clear();
    triangles.clear();

    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = nullptr;
    // An empty text is not parsed; it ends up with a null root and the same error as malformed
    // XML.
    if (!xml.empty() && document.Parse(xml.data(), xml.size()) == tinyxml2::XML_SUCCESS)
        root = document.RootElement();
    if (!root || !vk_XmlNamed(*root, "grid")) {
        LogMessage("Error: %s.xml is not a grid.", resourceName.c_str());
        return false;
    }

    // Without the attribute the name stays empty, and LoadResources then uses the grid's folder
    // alone.
    if (const char* textureText = root->Attribute("texture")) texture = textureText;
    frame = vk_XmlInt(*root, "frame");
    // Only the exact value 1 turns looping on.
    loop = vk_XmlInt(*root, "loop") == 1;
    fps = vk_XmlFloat(*root, "fps");

    // Sections may come in any order and repeat; repeated ones append, and others are skipped.
    for (const tinyxml2::XMLElement* section = root->FirstChildElement(); section;
         section = section->NextSiblingElement()) {
        if (vk_XmlNamed(*section, "frames")) {
            for (const tinyxml2::XMLElement* element = section->FirstChildElement("frame"); element;
                 element = element->NextSiblingElement("frame")) {
                SFrame& added = frames.emplace_back();
                added.interp = vk_XmlInt(*element, "interp");
                for (const tinyxml2::XMLElement* vertex = element->FirstChildElement("vertex"); vertex;
                     vertex = vertex->NextSiblingElement("vertex")) {
                    added.vertices.push_back({vk_XmlFloat(*vertex, "pos_x"), vk_XmlFloat(*vertex, "pos_y"),
                                              vk_XmlFloat(*vertex, "tu"), vk_XmlFloat(*vertex, "tv"),
                                              vk_XmlInt(*vertex, "id")});
                }
            }
        } else if (vk_XmlNamed(*section, "triangles")) {
            for (const tinyxml2::XMLElement* triangle = section->FirstChildElement("triangle"); triangle;
                 triangle = triangle->NextSiblingElement("triangle")) {
                // Three indices per triangle, so the list length is always a multiple of three.
                triangles.push_back(vk_XmlInt(*triangle, "vertex_0"));
                triangles.push_back(vk_XmlInt(*triangle, "vertex_1"));
                triangles.push_back(vk_XmlInt(*triangle, "vertex_2"));
            }
        }
    }

    // Triangles that name vertices a frame lacks cannot be drawn from that frame.
    if (!frames.empty()) {
        // Two frames of 4 and 3 vertices give 3, so an index of 3 is reported. Only the first
        // offending index is logged, and the file still counts as read.
        size_t fewest = frames.front().vertices.size();
        for (const SFrame& each : frames) fewest = std::min(fewest, each.vertices.size());
        for (int32_t index : triangles) {
            if (index >= 0 && static_cast<size_t>(index) < fewest) continue;
            LogMessage("Error: grid %s.xml has a triangle with vertex %d, which its frames do not all have.",
                       resourceName.c_str(), index);
            break;
        }
    }
    read = true;
    return true;
}

// ---- properties ---------------------------------------------------------------

const vk_PropertyTable<vk_Grid>& vk_Grid::Properties() {
    using Table = vk_PropertyTable<vk_Grid>;
    // Built once, on the first call, and shared by every grid.
    static const Table table{
        Table::Field("frame", [](auto& o) -> auto& { return o.frame; }),
        // Playing given as true plays from the first frame.
        Table::Accessor<bool>(
            "playing", [](const vk_Grid& o) { return o.playing; },
            [](vk_Grid& o, bool play) {
                o.playing = play;
                // Clearing the flag only stops playback; the frame shown stays.
                if (!play) return;
                // Setting it true while already playing restarts from frame 0 with a full timer.
                o.timer = o.frameDuration;
                o.frame = 0;
            }),
        Table::Field("endtrig", [](auto& o) -> auto& { return o.endtrig; }),
    };
    return table;
}

void vk_Grid::SetProperties(const vk_DataTable& table) {
    vk_Object::SetProperties(table);
    Properties().Read(*this, table);
    // A frame read from the table may lie outside the file's frames, so it is clamped before the
    // mesh is rebuilt to show it at once.
    ClampFrame();
    RebuildMesh();
}

void vk_Grid::DescribeProperties(std::vector<vk_PropertyInfo>& out) const {
    vk_Object::DescribeProperties(out);
    Properties().Describe(*this, out);
}

void vk_Grid::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    vk_Object::GetProperties(table, withDrawSize);
    Properties().Write(*this, table);
}

void vk_Grid::ResetDefaults() {
    vk_Object::ResetDefaults();
    playing = false;
    frame = 0;
    loop = false;
    timer = 0.0f;
    frameDuration = 0.0f;
    startFrame = 0;
    indices.reset();
    changed = false;
}

// With 5 frames, 9 becomes 4 and -2 becomes 0; with none, 0.
void vk_Grid::ClampFrame() { frame = frames.empty() ? 0 : std::clamp(frame, 0, GetFrameCount() - 1); }

// ---- resources ----------------------------------------------------------------

void vk_Grid::LoadResources() {
    // Guarded so repeated calls neither reparse nor rebuild the index list.
    if (loaded) return;
    loaded = true;

    const std::string key = res + cacheSuffix;
    vk_ResourceCache* cache = GetResourceCache();
    // A dead entry or one of another type casts to null and is parsed anew; Register then replaces
    // that entry.
    gridRes = cache ? std::dynamic_pointer_cast<vk_GridRes>(cache->FindCached(key)) : nullptr;
    if (!gridRes) {
        auto made = std::make_unique<vk_GridRes>();
        // The result is not checked: a failed read is still shared, with `read` false, so the grid
        // gets no texture name.
        made->Load(res);
        // Without a cache the grid alone owns its parse.
        gridRes = cache ? cache->Register(key, std::move(made)) : std::shared_ptr<vk_GridRes>(std::move(made));
    }

    // A grid file names its picture relative to its folder (the folder itself
    // when it names none); a file that could not be read names nothing.
    const std::string path = vk_NormalizeSlashes(res);
    // For res "grids/wave" naming "water" this gives "grids/water"; with no slash, rfind's npos
    // plus 1 is 0, so the picture name stands alone.
    textureName = gridRes->read ? path.substr(0, path.rfind('/') + 1) + gridRes->texture : std::string();
    startFrame = gridRes->frame;
    loop = gridRes->loop;
    // A file without "fps" keeps the duration the grid had (none: every frame).
    if (gridRes->fps > 0.0f) frameDuration = 1.0f / gridRes->fps;
    // Picks the atlas frame the texture draws from.
    drawState.frame = startFrame;
    indices = std::make_unique<vk_IndexList>();
    highestIndex = -1;
    for (int32_t index : gridRes->triangles) {
        indices->AddIndex(static_cast<uint16_t>(index));
        // A negative index counts as the largest possible, so OnDraw never draws with this list.
        highestIndex = std::max<int64_t>(highestIndex, index < 0 ? std::numeric_limits<int64_t>::max() : index);
    }
    // A copy, so SetVertex edits only this grid and not the shared parse or other grids.
    frames = gridRes->frames;
    // The frame shown before may not exist in this file.
    ClampFrame();
}

void vk_Grid::UnloadResources() {
    if (!loaded) return;
    frames.clear();
    indices.reset();
    mesh.clear();
    // Drops this grid's share; the cache entry expires once the last grid using the file lets go.
    gridRes.reset();
    loaded = false;
}

// Guarded so a second call does not fetch the texture again.
void vk_Grid::Start() {
    if (started) return;
    started = true;
    vk_ResourceCache* cache = GetResourceCache();
    if (!cache || textureName.empty()) return;
    vk_FileManager* files = GetFileManager();
    // An ".xml" beside the picture name marks an atlas; if it cannot be loaded as one, the plain
    // picture is tried.
    if (files && files->Exists(textureName + ".xml") == vk_FileStatus::Ok)
        texture = cache->GetFrameTexture(textureName);
    if (!texture) texture = cache->GetTexture(textureName);
}

void vk_Grid::Stop() {
    if (!started) return;
    texture.reset();
    started = false;
}

// ---- playback -----------------------------------------------------------------

void vk_Grid::OnProcess(const vk_FrameTime& frameTime) {
    // The base object is processed before the grid's own playback.
    vk_Object::OnProcess(frameTime);
    if (playing) {
        timer -= frameTime.delta;
        if (timer <= 0.0f) {
            // One frame per call at most: with duration 0.1, timer 0.02 and delta 0.05, the timer
            // reaches -0.03, the frame advances and the timer becomes 0.07.
            ++frame;
            if (frame >= GetFrameCount() && !loop) {
                // Stays on the last frame; the timer is not refilled.
                frame = std::max(frame - 1, 0);
                playing = false;
                Post(endtrig);
            } else {
                // With a zero duration the timer never climbs above 0, so every call advances a
                // frame.
                if (frame >= GetFrameCount()) frame = 0;
                // The overshoot carries over into the next frame.
                timer = frameDuration + timer;
            }
        }
        // Set on each playing tick because the eased mesh depends on the timer.
        changed = true;
    }
    // Also raised by ShowFrame and SetVertex.
    if (changed) {
        RebuildMesh();
        changed = false;
    }
}

void vk_Grid::Play(const vk_DataScriptFunction& handler) {
    // Replaces any earlier end handler; the mesh follows on the next OnProcess, which sees
    // playback running.
    timer = frameDuration;
    playing = true;
    frame = 0;
    endtrig = handler;
}

void vk_Grid::StopPlayback() {
    playing = false;
    // Not playing now, so the rebuild shows the current frame exactly, and no end handler is
    // posted.
    RebuildMesh();
}

// Unlike the "playing" property, resuming here keeps the frame and timer.
void vk_Grid::SetPaused(bool paused) { playing = !paused; }

void vk_Grid::ShowFrame(int32_t index) {
    frame = index;
    ClampFrame();
    // The rebuild waits for the next OnProcess or draw.
    changed = true;
}

void vk_Grid::SetImage(const std::string& imageName) {
    Stop();
    textureName = imageName;
    started = false;
    // An empty name leaves the grid without a texture, and OnDraw then draws nothing.
    Start();
}

void vk_Grid::SetVertex(int32_t frameIndex, int32_t vertexIndex, const vk_DataTable& table) {
    // Indices outside the frames or vertices are ignored.
    if (frameIndex < 0 || frameIndex >= GetFrameCount()) return;
    std::vector<SVertex>& vertices = frames[static_cast<size_t>(frameIndex)].vertices;
    if (vertexIndex < 0 || static_cast<size_t>(vertexIndex) >= vertices.size()) return;
    SVertex& vertex = vertices[static_cast<size_t>(vertexIndex)];
    table.GetValue("pos_x", vertex.x);
    table.GetValue("pos_y", vertex.y);
    table.GetValue("tu", vertex.tu);
    table.GetValue("tv", vertex.tv);
    // The next OnProcess rebuilds the mesh with the edit.
    changed = true;
}

// ---- mesh and drawing ---------------------------------------------------------

void vk_Grid::RebuildMesh() {
    // No frames: the mesh keeps whatever it held.
    if (frames.empty()) return;
    const int32_t count = GetFrameCount();
    const int32_t cur = std::clamp(frame, 0, count - 1);
    int32_t next = cur + 1;
    // The last frame eases toward frame 0 only when looping; otherwise it has no next frame and is
    // shown as is.
    if (next >= count) next = loop ? 0 : cur;
    const std::vector<SVertex>& from = frames[static_cast<size_t>(cur)].vertices;
    if (!playing || next == cur) {
        mesh = from;
        return;
    }
    const SFrame& to = frames[static_cast<size_t>(next)];
    // Without "fps" (frame duration 0) the factor would be 0 / 0; 1 shows the frame being moved to.
    const float t = frameDuration > 0.0f ? 1.0f - std::max(timer, 0.0f) / frameDuration : 1.0f;
    const float factor = vk_Ease(to.interp, t);
    mesh.clear();
    mesh.reserve(from.size());
    for (size_t i = 0; i < from.size(); ++i) {
        SVertex vertex = from[i];
        // Frames are expected to hold equal numbers of vertices; a vertex the next frame lacks stays put.
        if (i < to.vertices.size()) {
            const SVertex& target = to.vertices[i];
            vertex.x = Toward(vertex.x, target.x, factor);
            vertex.y = Toward(vertex.y, target.y, factor);
            vertex.tu = Toward(vertex.tu, target.tu, factor);
            vertex.tv = Toward(vertex.tv, target.tv, factor);
        }
        mesh.push_back(vertex);
    }
}

void vk_Grid::OnDraw(vk_Render& render, const vk_DrawState& state) {
    // Rebuilt on every draw, so the mesh follows the timer even between process calls.
    RebuildMesh();
    if (mesh.empty() || !indices || !texture || !texture->GetDeviceTexture(state.frame)) return;
    // Triangles naming vertices this mesh lacks would make the device read beyond it.
    if (highestIndex >= static_cast<int64_t>(mesh.size())) return;
    // Vertex coordinates are fractions of this frame's UV rectangle: with u 0.5 and width 0.25, a
    // tu of 1 gives 0.75.
    const vk_Rect uv = texture->GetUV(state);
    drawList.Clear();
    for (const SVertex& vertex : mesh)
        drawList.AddVertex(vertex.x, vertex.y, uv.x + vertex.tu * uv.w, uv.y + vertex.tv * uv.h, state.red,
                           state.green, state.blue, state.alpha);
    render.DrawIndexed(texture, drawList, *indices, state);
}
