/*
 * Tests grids: meshes animated from per-frame vertex lists read from an XML file, running in a
 * scene with a fake render device and a fake script host. GridFile and Steps build the files. The
 * fixture adds grids under the scene's origin or its storage, sets properties through data tables,
 * advances the scene by a time step, and draws into the device's submission list. The tests cover
 * frame timing and carry-over, clamping, easing between frames, script playback calls, one parsed
 * file shared by several grids that each keep their own frames, error logging, and the mesh sent
 * to the device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "render/Render.h"
#include "scene/Grid.h"
#include "scene/Scene.h"
#include "support/FakeScriptHost.h"
#include "support/ImageFixtures.h"

namespace {

// One vertex of a frame as written to the file: position and texture coordinates.
struct Vertex {
    float x, y, tu, tv;
};

// interp is written as the frame's ease code; the tests expect it to shape movement toward that
// frame.
struct Frame {
    int32_t interp;
    std::vector<Vertex> vertices;
};

// A grid file with the root's attributes as given.
std::string GridFile(const std::string& rootAttributes, const std::vector<Frame>& frames,
                     const std::vector<int32_t>& triangles = {0, 1, 2}) {
    // Vertex ids count from 0 within each frame, and triangles are written three indices at a
    // time, dropping a trailing one or two.
    std::ostringstream xml;
    xml << "<grid " << rootAttributes << "><frames>";
    for (const Frame& frame : frames) {
        xml << "<frame interp=\"" << frame.interp << "\">";
        int32_t id = 0;
        for (const Vertex& v : frame.vertices)
            xml << "<vertex pos_x=\"" << v.x << "\" pos_y=\"" << v.y << "\" tu=\"" << v.tu << "\" tv=\"" << v.tv
                << "\" id=\"" << id++ << "\"/>";
        xml << "</frame>";
    }
    xml << "</frames><triangles>";
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        xml << "<triangle vertex_0=\"" << triangles[i] << "\" vertex_1=\"" << triangles[i + 1] << "\" vertex_2=\""
            << triangles[i + 2] << "\"/>";
    xml << "</triangles></grid>";
    return xml.str();
}

// `count` frames of three vertices; frame k has its first vertex at x = 10 k.
std::vector<Frame> Steps(int32_t count) {
    std::vector<Frame> frames;
    for (int32_t k = 0; k < count; ++k)
        frames.push_back({0, {{10.0f * static_cast<float>(k), 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}}});
    return frames;
}

// Collects the x of each vertex, the value these tests compare meshes by.
std::vector<float> Xs(const std::vector<vk_Grid::SVertex>& vertices) {
    std::vector<float> xs;
    for (const auto& v : vertices) xs.push_back(v.x);
    return xs;
}

class GridTest : public ::testing::Test, public TextureFixture {
protected:
    GridTest() {
        // The grid files name "pic" as their texture; it resolves to this 4 x 4 opaque picture in
        // the file's folder.
        render.Init(1024, 768);
        folder.Write("assets/pic.png", MakePng(4, 4, 4, Fill(4, 4, {1, 2, 3, 255})));
    }

    // Each grid gets a distinct name, grid1, grid2 and so on. With underOrigin false it goes under
    // storage, where it holds no texture.
    vk_Grid* Add(const std::string& res, bool underOrigin = true) {
        auto grid = std::make_unique<vk_Grid>();
        vk_DataTable properties;
        properties.SetValue("name", "grid" + std::to_string(++made));
        properties.SetValue("res", res);
        grid->SetProperties(properties);
        vk_Object& parent = underOrigin ? scene.GetOrigin() : scene.GetStorage();
        return static_cast<vk_Grid*>(parent.AddChild(std::move(grid)));
    }

    // Two overloads, so bool and int32_t values reach the table as their own types.
    static void Set(vk_Grid* grid, const char* property, bool value) {
        vk_DataTable table;
        table.SetValue(property, value);
        grid->SetProperties(table);
    }
    static void Set(vk_Grid* grid, const char* property, int32_t value) {
        vk_DataTable table;
        table.SetValue(property, value);
        grid->SetProperties(table);
    }

    void Step(float seconds) {
        vk_FrameTime time;
        time.delta = seconds;
        time.rawDelta = seconds;
        scene.ProcessScene(time);
    }

    void DrawScene() {
        // Clears earlier submissions so a test sees only the meshes from this draw.
        device.submissions.clear();
        render.BeginDraw();
        scene.Draw(render);
        render.EndDraw();
    }

    FakeScriptHost host;
    vk_Render_Impl render{device, nullptr};
    vk_Scene scene;
    int made = 0;
};

TEST_F(GridTest, WithoutFpsAGridKeepsTheFrameDurationItHad) {
    folder.Write("assets/timed.xml", GridFile("texture=\"pic\" loop=\"1\" fps=\"4\"", Steps(3)));
    folder.Write("assets/untimed.xml", GridFile("texture=\"pic\" loop=\"1\"", Steps(3)));
    // A grid that never had one advances on every processed frame.
    vk_Grid* fresh = Add("assets/untimed");
    Set(fresh, "playing", true);
    // Without fps, each step advances one frame whatever its length, so three looping frames go 1,
    // 2, 0, 1.
    for (int32_t expected : {1, 2, 0, 1}) {
        Step(0.001f);
        EXPECT_EQ(fresh->GetFrameIndex(), expected);
        // The step's interpolation factor is 1: the mesh shows the frame it moves to.
        EXPECT_EQ(Xs(fresh->GetMesh()), (std::vector<float>{10.0f * static_cast<float>((expected + 1) % 3), 1, 0}));
    }
    fresh->Detach();

    // One that showed a timed file keeps a quarter of a second per frame.
    vk_Grid* grid = Add("assets/timed");
    vk_DataTable other;
    other.SetValue("res", "assets/untimed");
    other.SetValue("playing", true);
    grid->SetProperties(other);
    // At 0.1 s steps the elapsed time reaches 0.3 on the third step, passing the 0.25 s frame end.
    for (int32_t expected : {0, 0, 1, 1}) {
        Step(0.1f);
        EXPECT_EQ(grid->GetFrameIndex(), expected);
    }
}

TEST_F(GridTest, AFileWithoutATextureStillLooksItsFolderUp) {
    // The root has no texture attribute, so the name is the folder alone, assets/, which fails to
    // load and logs.
    folder.Write("assets/bare.xml", GridFile("", Steps(2)));
    vk_Grid* grid = Add("assets/bare");
    EXPECT_FALSE(grid->GetMainResource());
    EXPECT_EQ(grid->GetTextureName(), "assets/");
    EXPECT_TRUE(log.Contains("Error: texture could not find \"assets/\" file!"));
}

TEST_F(GridTest, TimeLeftInAFrameCarriesOverIntoTheNext) {
    folder.Write("assets/cloth.xml", GridFile("texture=\"pic\" loop=\"1\" fps=\"4\"", Steps(4)));
    vk_Grid* grid = Add("assets/cloth");
    Set(grid, "playing", true);
    Step(0.375f);  // 0.125 into frame 1
    EXPECT_EQ(grid->GetFrameIndex(), 1);
    Step(0.375f);  // exactly at the end of frame 2
    // Reaching a frame's end exactly does not yet advance.
    EXPECT_EQ(grid->GetFrameIndex(), 2);
    Step(0.01f);
    // 0.01 s past frame 2's end moves to frame 3.
    EXPECT_EQ(grid->GetFrameIndex(), 3);
    Step(0.2f);
    // At fps 4, frame 3 spans 0.75 to 1.0 s, and the elapsed 0.96 s is still within it.
    EXPECT_EQ(grid->GetFrameIndex(), 3);
}

TEST_F(GridTest, NonLoopingPlaybackStopsOnTheLastFrameAndPostsItsEndTriggerOnce) {
    folder.Write("assets/cloth.xml", GridFile("texture=\"pic\" fps=\"4\"", Steps(3)));
    vk_Grid* grid = Add("assets/cloth");
    vk_DataTable play;
    play.SetValue("playing", true);
    play.SetValue("endtrig", "done");
    grid->SetProperties(play);

    Step(0.25f);
    Step(0.25f);
    // Two quarter-second steps reach the last of three frames at fps 4.
    EXPECT_EQ(grid->GetFrameIndex(), 2);
    EXPECT_TRUE(host.posted.empty());
    // The step past the last frame stops playback on frame 2 and posts the endtrig source once,
    // deferred, with the grid's name as sender.
    Step(0.25f);
    EXPECT_EQ(grid->GetFrameIndex(), 2);
    EXPECT_FALSE(grid->IsPlaying());
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].source, "done");
    EXPECT_EQ(host.posted[0].sender, grid->GetName());
    EXPECT_TRUE(host.posted[0].deferred);
    Step(0.25f);
    Step(0.25f);
    // Later steps post nothing more.
    EXPECT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(grid->GetFrameIndex(), 2);
    // The mesh shows the last frame's own vertices, with first x 20.
    EXPECT_EQ(Xs(grid->GetMesh()), (std::vector<float>{20, 1, 0}));

    vk_DataTable out;
    // Read back, playing is a Bool false and frame is an Int.
    grid->GetProperties(out, false);
    EXPECT_EQ(out.Find("playing")->GetType(), vk_DataType::Bool);
    EXPECT_FALSE(out.Find("playing")->GetBool());
    EXPECT_EQ(out.Find("frame")->GetType(), vk_DataType::Int);
    EXPECT_EQ(out.Find("frame")->GetInt(), 2);
    EXPECT_EQ(out.Find("endtrig")->GetString(), "done");
    EXPECT_EQ(grid->GetTypeName(), "grid");
}

TEST_F(GridTest, FramePropertyIsKeptWithinTheFrames) {
    folder.Write("assets/cloth.xml", GridFile("texture=\"pic\"", Steps(5)));
    vk_Grid* grid = Add("assets/cloth");
    for (auto [given, expected] : std::vector<std::pair<int32_t, int32_t>>{{99, 4}, {-3, 0}, {2, 2}}) {
        Set(grid, "frame", given);
        // 99 clamps to 4, the last of five frames, and -3 clamps to 0.
        EXPECT_EQ(grid->GetFrameIndex(), expected) << given;
        EXPECT_EQ(Xs(grid->GetMesh())[0], 10.0f * static_cast<float>(expected)) << given;
    }
    // Starting playback in the same table starts from the first frame.
    vk_DataTable both;
    both.SetValue("frame", 3);
    both.SetValue("playing", true);
    grid->SetProperties(both);
    // When both come in one table, playing wins and the frame restarts at 0.
    EXPECT_EQ(grid->GetFrameIndex(), 0);

    vk_Grid* empty = Add("assets/none");
    Set(empty, "frame", 7);
    // A grid whose file is missing has no frames, so it stays at frame 0 whatever is asked.
    EXPECT_EQ(empty->GetFrameIndex(), 0);
}

TEST_F(GridTest, InterpolationEasesTowardTheNextFrameByItsCode) {
    // At a quarter of a one-second frame, x moves from 0 to 100 by the ease of the next frame.
    const struct {
        int32_t ease;
        float x;
    } cases[] = {{0, 25.0f}, {1, 7.61205f}, {2, 38.26834f}, {3, 14.64466f}, {7, 25.0f}};
    for (const auto& c : cases) {
        const std::string res = "assets/ease" + std::to_string(c.ease);
        folder.Write(res + ".xml", GridFile("texture=\"pic\" fps=\"1\" loop=\"1\"",
                                            {{0, {{0, 5, 0, 0.5f}, {1, 1, 1, 1}, {2, 2, 2, 2}}},
                                             {c.ease, {{100, 5, 1, 0.5f}, {1, 1, 1, 1}, {2, 2, 2, 2}}}}));
        vk_Grid* grid = Add(res);
        Set(grid, "playing", true);
        Step(0.25f);
        ASSERT_EQ(grid->GetMesh().size(), 3u) << c.ease;
        const vk_Grid::SVertex& v = grid->GetMesh()[0];
        EXPECT_NEAR(v.x, c.x, 1e-3f) << c.ease;
        // tu goes from 0 to 1 on the same ease, so it equals x / 100.
        EXPECT_NEAR(v.tu, c.x / 100.0f, 1e-5f) << c.ease;
        EXPECT_EQ(v.y, 5.0f) << c.ease;     // equal in both frames: copied
        EXPECT_EQ(v.tv, 0.5f) << c.ease;
        // id stays the vertex's index.
        EXPECT_EQ(v.id, 0) << c.ease;
        grid->Detach();
    }

    // A looping grid on its last frame moves toward the first; frame 0 eases linearly.
    vk_Grid* grid = Add("assets/ease2");
    Set(grid, "playing", true);
    Step(1.0f);
    Step(0.5f);
    // 1.5 s at fps 1 is halfway through frame 1, so x is halfway from 100 back to 0.
    EXPECT_EQ(grid->GetFrameIndex(), 1);
    EXPECT_NEAR(grid->GetMesh()[0].x, 50.0f, 1e-4f);
}

TEST_F(GridTest, PlaybackOperationsOfScripts) {
    folder.Write("assets/cloth.xml", GridFile("texture=\"pic\" fps=\"2\"", Steps(4)));
    vk_Grid* grid = Add("assets/cloth");
    // ShowFrame clamps 9 to 3, the last of four frames.
    grid->ShowFrame(9);
    EXPECT_EQ(grid->GetFrameIndex(), 3);

    // Play restarts from frame 0.
    grid->Play(host.MakeFunction("ended"));
    EXPECT_EQ(grid->GetFrameIndex(), 0);
    Step(0.25f);  // half of the first frame
    EXPECT_EQ(grid->GetFrameIndex(), 0);
    // At fps 2 a frame lasts 0.5 s, so 0.25 s is halfway toward frame 1's first x of 10.
    EXPECT_NEAR(grid->GetMesh()[0].x, 5.0f, 1e-4f);

    grid->SetPaused(true);
    // While paused, the two seconds are not counted, so the frame stays at 0.
    Step(2.0f);
    EXPECT_EQ(grid->GetFrameIndex(), 0);
    grid->SetPaused(false);
    Step(0.25f);  // the rest of the first frame
    EXPECT_EQ(grid->GetFrameIndex(), 1);

    Step(0.25f);
    // Stopping halfway through frame 1 leaves the mesh on frame 1's own vertices, with no
    // interpolation.
    grid->StopPlayback();
    EXPECT_FALSE(grid->IsPlaying());
    EXPECT_EQ(Xs(grid->GetMesh()), (std::vector<float>{10, 1, 0}));

    grid->Play(host.MakeFunction("ended"));
    // Two seconds reach the end of the last of four half-second frames, which ends playback and
    // posts the function once.
    for (int i = 0; i < 4; ++i) Step(0.5f);
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].source, "ended");
}

TEST_F(GridTest, GridsOfOneFileShareItButEachChangesItsOwnFrames) {
    folder.Write("assets/cloth.xml", GridFile("texture=\"pic\"", Steps(2)));
    vk_Grid* first = Add("assets/cloth");
    // The parsed file is cached under the grid name with _grd appended.
    auto shared = cache.FindCached("assets/cloth_grd");
    ASSERT_TRUE(dynamic_cast<vk_Grid::vk_GridRes*>(shared.get()));
    // The second grid takes the cached file: it is not read again.
    std::filesystem::remove(folder.root / "assets/cloth.xml");
    vk_Grid* second = Add("assets/cloth");
    EXPECT_EQ(second->GetFrameCount(), 2);
    EXPECT_TRUE(log.lines.empty());

    Set(first, "frame", 1);
    vk_DataTable changes;
    changes.SetValue("pos_x", 7.0f);
    changes.SetValue("tv", "0.5");
    changes.SetValue("id", 42);
    // The change sets pos_x and parses the string "0.5" into tv, but leaves id unchanged. The
    // out-of-range frame and vertex indices that follow leave frame 0 untouched.
    first->SetVertex(1, 2, changes);
    for (auto [frameIndex, vertexIndex] : std::vector<std::pair<int32_t, int32_t>>{{2, 0}, {-1, 0}, {0, 3}, {0, -1}})
        first->SetVertex(frameIndex, vertexIndex, changes);

    const vk_Grid::SVertex& changed = first->GetFrames()[1].vertices[2];
    EXPECT_EQ((std::vector<float>{changed.x, changed.y, changed.tu, changed.tv}), (std::vector<float>{7, 1, 0, 0.5f}));
    EXPECT_EQ(changed.id, 2);
    EXPECT_EQ(Xs(first->GetFrames()[0].vertices), (std::vector<float>{0, 1, 0}));
    // The second grid and the cached file keep x 0 for that vertex; only the first grid's copy
    // changed.
    EXPECT_EQ(Xs(second->GetFrames()[1].vertices), (std::vector<float>{10, 1, 0}));
    EXPECT_EQ(static_cast<vk_Grid::vk_GridRes*>(shared.get())->frames[1].vertices[2].x, 0.0f);

    // The mesh takes the change at the next process step.
    EXPECT_EQ(Xs(first->GetMesh()), (std::vector<float>{10, 1, 0}));
    Step(0.01f);
    // Vertex 2 of the mesh is now 7.
    EXPECT_EQ(Xs(first->GetMesh()), (std::vector<float>{10, 1, 7}));
}

TEST_F(GridTest, BadGridFilesAreLoggedOnceAndDrawNothing) {
    folder.Write("assets/bad.xml", "<notagrid/>");
    // Triangle index 5 is past the three vertices each frame has.
    folder.Write("assets/beyond.xml", GridFile("texture=\"pic\"", Steps(2), {0, 1, 5}));
    const struct {
        const char* res;
        std::string line;
    } cases[] = {
        {"assets/none", "Error: file not found assets/none.xml."},
        {"assets/bad", "Error: assets/bad.xml is not a grid."},
        {"assets/beyond",
         "Error: grid assets/beyond.xml has a triangle with vertex 5, which its frames do not all have."},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        vk_Grid* grid = Add(c.res);
        Set(grid, "playing", true);
        Step(0.1f);
        Step(0.1f);
        DrawScene();
        // Each bad file logs exactly one line, even after two steps and a draw, and submits no
        // mesh.
        EXPECT_EQ(log.lines, std::vector<std::string>{c.line}) << c.res;
        EXPECT_TRUE(device.submissions.empty()) << c.res;
        grid->Detach();
    }
}

TEST_F(GridTest, AFrameWithFewerVerticesLeavesTheRestInPlace) {
    folder.Write("assets/uneven.xml",
                 GridFile("texture=\"pic\" fps=\"1\"",
                          {{0, {{0, 0, 0, 0}, {4, 4, 0, 0}, {8, 8, 0, 0}}}, {0, {{10, 0, 0, 0}}}}));
    vk_Grid* grid = Add("assets/uneven");
    Set(grid, "playing", true);
    Step(0.5f);
    // Halfway through frame 0, only vertex 0 has a partner in frame 1, and it moves from 0 to 10
    // to give 5. Vertices 1 and 2 keep frame 0's 4 and 8.
    EXPECT_EQ(Xs(grid->GetMesh()), (std::vector<float>{5, 4, 8}));
    DrawScene();
    EXPECT_EQ(device.submissions.size(), 1u);
}

TEST_F(GridTest, DrawsItsMeshIndexedWithUvsInsideTheTextureFrame) {
    // An 8 x 8 page; frame 1 of the atlas is its 4 x 4 part at (4, 2).
    folder.Write("assets/grids/page.png", MakePng(8, 8, 4, Fill(8, 8, {9, 9, 9, 255})));
    folder.Write("assets/grids/atlas.xml",
                 "<frametexture>"
                 "<frame texture=\"page\" left=\"0\" top=\"0\" widht=\"2\" height=\"2\"/>"
                 "<frame texture=\"page\" left=\"4\" top=\"2\" widht=\"4\" height=\"4\"/>"
                 "</frametexture>");
    folder.Write("assets/grids/cloth.xml",
                 GridFile("texture=\"atlas\" frame=\"1\"",
                          {{0, {{0, 0, 0, 0}, {40, 0, 1, 0}, {0, 30, 0, 1}, {40, 30, 1, 1}}}}, {0, 1, 2, 2, 1, 3}));
    // The backslashed res resolves "atlas" in the file's own folder, giving assets/grids/atlas.
    vk_Grid* grid = Add("assets\\grids\\cloth");
    EXPECT_EQ(grid->GetTextureName(), "assets/grids/atlas");
    vk_DataTable placed;
    placed.SetValue("pos_x", 10.0f);
    placed.SetValue("pos_y", 20.0f);
    placed.SetValue("alp", 0.5f);
    grid->SetProperties(placed);

    DrawScene();
    ASSERT_EQ(device.submissions.size(), 1u);
    const auto& mesh = device.submissions[0];
    auto texture = std::dynamic_pointer_cast<vk_Texture>(grid->GetMainResource());
    ASSERT_TRUE(texture);
    // Frame 1 of the atlas is device page 1.
    EXPECT_EQ(mesh.call.texture, texture->GetDeviceTexture(1));
    EXPECT_EQ(mesh.indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    // At (10, 20), in canvas space.
    const std::vector<std::vector<float>> expected = {
        {10, 20, 0.5f, 0.25f}, {50, 20, 1.0f, 0.25f}, {10, 50, 0.5f, 0.75f}, {50, 50, 1.0f, 0.75f}};
    // Positions add (10, 20), so (40, 30) lands at (50, 50). UVs map 0..1 into the frame: u from 4
    // / 8 = 0.5 to 8 / 8 = 1, and v from 2 / 8 = 0.25 to 6 / 8 = 0.75.
    ASSERT_EQ(mesh.vertices.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const vk_DeviceVertex& v = mesh.vertices[i];
        EXPECT_EQ((std::vector<float>{v.x, v.y, v.u, v.v}), expected[i]) << i;
        // alp 0.5 becomes the alpha of a white vertex colour.
        EXPECT_EQ(v.color, vk_PackColor(1.0f, 1.0f, 1.0f, 0.5f)) << i;
    }
}

TEST_F(GridTest, HoldsItsTextureWhileStartedAndTakesANewImageAtOnce) {
    folder.Write("assets/cloth.xml", GridFile("texture=\"pic\"", Steps(1)));
    folder.Write("assets/other.png", MakePng(2, 2, 4, Fill(2, 2, {1, 1, 1, 255})));
    // Under storage the grid holds no texture. Moving it under the origin loads the texture, and
    // moving it back releases it, so the cache entry expires.
    vk_Grid* grid = Add("assets/cloth", false);
    EXPECT_FALSE(grid->GetMainResource());
    scene.GetOrigin().AddChild(grid);
    EXPECT_EQ(grid->GetMainResource(), cache.FindCached("assets/pic"));
    scene.GetStorage().AddChild(grid);
    EXPECT_FALSE(grid->GetMainResource());
    EXPECT_FALSE(cache.FindCached("assets/pic"));

    // On a started grid, SetImage switches the texture to the named picture at once.
    grid->SetImage("assets/other");
    EXPECT_TRUE(grid->IsStarted());
    EXPECT_EQ(grid->GetTextureName(), "assets/other");
    EXPECT_EQ(grid->GetMainResource(), cache.FindCached("assets/other"));
}

}  // namespace
