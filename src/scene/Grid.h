#pragma once
// A grid draws a textured triangle mesh whose vertices move from frame to
// frame (cloth, water, wobbling shapes). Its frames and triangles come from a
// grid file shared by every grid of the same "res"; each grid copies the
// frames so that scripts can move single vertices of their own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/Render.h"
#include "scene/Object.h"

class vk_Grid : public vk_Object {
public:
    static constexpr const char* typeName = "grid";

    struct SVertex {
        float x = 0.0f;   // object space
        float y = 0.0f;
        float tu = 0.0f;  // 0 to 1 across the texture frame
        float tv = 0.0f;
        int32_t id = 0;   // kept from the file, not used by drawing
    };

    struct SFrame {
        std::vector<SVertex> vertices;
        int32_t interp = 0;  // ease code of the segment that ends at this frame
    };

    // A grid file, cached under the grid's "res" followed by cacheSuffix.
    class vk_GridRes : public vk_Resource {
    public:
        // Reads "<name>.xml"; false, leaving the resource empty, when it cannot be read or is no grid.
        bool Load(const std::string& resourceName) override;
        // The same from the document's text.
        bool LoadFromText(const std::string& resourceName, const std::string& xml);

        bool read = false;    // the file was read and is a grid
        std::string texture;  // relative to the folder of the grid file
        float fps = 0.0f;
        bool loop = false;
        int32_t frame = 0;    // start frame of the texture
        std::vector<SFrame> frames;
        std::vector<int32_t> triangles;  // three vertex indices per triangle, shared by all frames
    };

    static constexpr const char* cacheSuffix = "_grd";

    vk_Grid() = default;
    explicit vk_Grid(const std::string& objectName) : vk_Object(objectName) {}
    ~vk_Grid() override = default;

    std::shared_ptr<vk_Resource> GetMainResource() const override { return texture; }
    void SetProperties(const vk_DataTable& table) override;
    void GetProperties(vk_DataTable& table, bool withDrawSize) const override;
    void DescribeProperties(std::vector<vk_PropertyInfo>& out) const override;
    bool IsMissingResource() const override { return !res.empty() && !GetMainResource(); }
    std::string GetTypeName() const override { return typeName; }
    void ResetDefaults() override;
    void LoadResources() override;
    void UnloadResources() override;
    void Start() override;
    void Stop() override;
    void OnProcess(const vk_FrameTime& frameTime) override;
    void OnDraw(vk_Render& render, const vk_DrawState& state) override;

    // Playback from the first frame; `handler` is posted when a non-looping playback ends.
    void Play(const vk_DataScriptFunction& handler);
    // Ends playback; the current frame shows without interpolation.
    void StopPlayback();
    // Pausing keeps the frame and the time left in it; resuming goes on from there.
    void SetPaused(bool paused);
    // Shows frame `index`, kept within the frames.
    void ShowFrame(int32_t index);
    // Draws with the texture named `imageName` (a frame texture when its ".xml"
    // exists), acquired at once whether or not the grid was started.
    void SetImage(const std::string& imageName);
    // Sets "pos_x", "pos_y", "tu" and "tv" of the table on one vertex of this
    // grid's copy of a frame; out-of-range indices are ignored.
    void SetVertex(int32_t frameIndex, int32_t vertexIndex, const vk_DataTable& table);

    bool IsPlaying() const { return playing; }
    int32_t GetFrameIndex() const { return frame; }
    int32_t GetFrameCount() const { return static_cast<int32_t>(frames.size()); }
    const std::vector<SFrame>& GetFrames() const { return frames; }
    const std::vector<SVertex>& GetMesh() const { return mesh; }
    const std::string& GetTextureName() const { return textureName; }

private:
    static const vk_PropertyTable<vk_Grid>& Properties();
    void ClampFrame();
    // The mesh of the current moment: the current frame, or on the way to the next one while playing.
    void RebuildMesh();

    std::shared_ptr<vk_Texture> texture;
    std::string textureName;
    int32_t startFrame = 0;
    bool playing = false;
    int32_t frame = 0;
    bool loop = false;
    float timer = 0.0f;          // seconds left in the current frame
    float frameDuration = 0.0f;  // 1 / fps
    vk_DataScriptFunction endtrig;
    bool changed = false;
    std::shared_ptr<vk_GridRes> gridRes;
    std::vector<SFrame> frames;
    std::vector<SVertex> mesh;
    std::unique_ptr<vk_IndexList> indices;
    // The largest triangle index (beyond every mesh when one is negative); -1 without triangles.
    int64_t highestIndex = -1;
    vk_VertexList drawList;
};
