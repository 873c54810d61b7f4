// Complex animations: sub-object trees posed by keyframed lines on a
// function clock, composed down the tree, drawn in depth order as meshes or
// quads, with particle systems that ride along, shared parsed files and the
// files that are broken.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "anim/Animation.h"
#include "anim/ComplexAnimation.h"
#include "anim/SerialBytes.h"
#include "anim/VertexLog.h"
#include "assets/StringStore.h"
#include "engine/EngineScriptApi.h"
#include "foundation/Mediator.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "script/ScriptTestSupport.h"
#include "support/ImageFixtures.h"
#include "support/PickAt.h"

namespace {

// Tests the complex animation implementation end to end through the script API. Each test writes
// an XML or binary animation file into the fixture's folder and creates an 'anim' object from it
// with Lua. It then advances the scene with Frame and checks the posed SAnimObject instances, the
// draws a VertexLog records, or the warnings in the log. The XML helpers build files from objects,
// functions, per-object lines and (t, v, i) keys; the anm namespace builds the binary form from
// serial_bytes fields. Setting frame through ObjSet moves an animation's clock at 60 frames a
// second: frame 30 reads back as 0.5 s and frame 120 as 2 s.
constexpr float kPi = 3.141592f;

// A complex animation file from the XML of its objects and functions.
std::string ComplexFile(const std::string& objs, const std::string& funcs, const std::string& root = "") {
    // The optional root text goes inside the opening animation tag, so attributes such as
    // calc_type="1" apply to the whole file; empty objs or funcs strings still produce their list
    // elements.
    return "<animation type=\"complex\" " + root + "><objs>" + objs + "</objs><funcs>" + funcs + "</funcs></animation>";
}

// One line: `keys` are (t, v, i) triples.
std::string Line(const std::string& tp, const std::vector<std::array<float, 3>>& keys, const std::string& extra = "") {
    std::ostringstream xml;
    // `extra` lands inside the anim tag, so it carries attributes such as loop="1" loop_frame="1";
    // the first test varies only the first key's i, and that alone changes the halfway value.
    xml << "<anim tp=\"" << tp << "\" " << extra << ">";
    // Floats go through the stream's default six significant digits, so kPi is written as 3.14159.
    for (const auto& key : keys) xml << "<fr t=\"" << key[0] << "\" v=\"" << key[1] << "\" i=\"" << key[2] << "\"/>";
    xml << "</anim>";
    return xml.str();
}

std::string Func(const std::string& name, bool loop, const std::string& objs) {
    // loop is written as 1 or 0; objs is the concatenated FuncObj entries that pose each
    // sub-object during this function.
    return "<func name=\"" + name + "\" loop=\"" + (loop ? "1" : "0") + "\">" + objs + "</func>";
}

std::string FuncObj(const std::string& name, const std::string& lines) {
    // The name is matched against an obj in the objs list; a name that matches none is what the
    // missing_object case warns about.
    return "<obj name=\"" + name + "\">" + lines + "</obj>";
}

// The binary form, written field by field.
namespace anm {

using namespace serial_bytes;
// Lists of this format count their elements in 2 bytes unless told otherwise.
std::string List(uint8_t id, const std::vector<std::string>& elements, int width = 2) {
    // Forwards to serial_bytes::List with a count width of 2 by default; FunctionObject passes 1
    // for its list of lines.
    return serial_bytes::List(id, elements, width);
}
// A line of (t, v) keys as the file stores them.
std::string Line(uint8_t type, const std::vector<std::pair<float, float>>& keys) {
    std::vector<std::string> frames;
    // Each frame is float field 1 for the time and float field 2 for the value; unlike the XML
    // helper there is no interpolation code.
    for (const auto& [t, v] : keys) frames.push_back(Float(1, t) + Float(2, v));
    return Byte(1, type) + List(4, frames);
}
std::string FunctionObject(uint16_t index, const std::vector<std::string>& lines) {
    // Field 1 is the index of the sub-object these lines pose, matched against the Word(1, ...)
    // each object in ArmBinary starts with; an index no object carries is skipped, as ArmBinary's
    // last entry shows.
    return Word(1, index) + List(2, lines, 1);
}
std::string Names(const std::vector<std::pair<uint16_t, std::string>>& entries) {
    std::vector<std::string> items;
    for (const auto& [id, name] : entries) items.push_back(Word(1, id) + Text(2, name));
    // The table maps numeric ids to strings so objects can name a resource by id; it opens with
    // U8(3) and closes with U8(0).
    return U8(3) + List(1, items) + U8(0);
}
std::string File(const std::string& fields, const std::string& type = "complex") {
    // The type defaults to "complex"; the hostile test passes "rnd" to get a file of another type,
    // which must load nothing.
    return serial_bytes::File(fields, type);
}

}  // namespace anm

// Each test gets a fresh fixture. The constructor registers the scene and animation kinds and the
// script API before any object is made. It also publishes ids through the mediator and writes a 10
// by 10 PNG at assets/anims/part.png, the picture res="part" draws. That is why quads in these
// tests start 5 units left of and above their origin.
class ComplexAnimationTest : public ::testing::Test, public TextureFixture {
protected:
    ComplexAnimationTest() {
        RegisterSceneKinds(factory);
        RegisterAnimationKinds(factory);
        RegisterEngineScriptApi(host);
        GetMediator()->PublishIds();
        folder.Write("assets/anims/part.png", MakePng(10, 10, 4, Fill(10, 10, {200, 10, 10, 255})));
    }

    void Lua(const std::string& code) { RunLua(host, code); }
    // Returns the description of the result, such as "i:1" for an integer, "f:30.5" for a float or
    // "null".
    std::string Value(const std::string& expression) { return Describe(Evaluate(host, expression).get()); }
    void Make(const std::string& name, const std::string& res) {
        // The res path has no extension, so the loader finds the .xml or .anm file itself; the
        // object is attached under vk_origin to take part in scene steps and draws.
        Lua("ObjCreate('" + name + "', 'anim'); ObjSet('" + name + "', {res = '" + res + "'}); ObjAttach('" + name +
            "', 'vk_origin')");
    }
    // Writes the file and makes an object of it.
    vk_AnimImpl_Complex& Load(const std::string& xml, const std::string& name = "owl") {
        // The file goes at assets/anims/<name>.xml and the object takes the same name, so each
        // case in a loop needs a distinct name.
        folder.Write("assets/anims/" + name + ".xml", xml);
        Make(name, "assets/anims/" + name);
        return Impl(name);
    }
    vk_AnimImpl_Complex& Impl(const std::string& name) {
        auto* animation = dynamic_cast<vk_Animation*>(scene.FindObject(name));
        auto* impl = animation ? dynamic_cast<vk_AnimImpl_Complex*>(animation->GetImpl()) : nullptr;
        // Throws instead of returning null so a test that expected a complex animation fails at
        // this call; both casts must succeed.
        if (!impl) throw std::runtime_error("no complex animation " + name);
        return *impl;
    }
    void Frame(float dt) {
        // Pending script work runs before the scene is processed with the step dt.
        host.RunPending();
        scene.ProcessScene({dt, dt, 0.0f});
    }
    int Count(const std::string& text) const {
        // Counts lines containing the text anywhere, so a warning given as its full sentence
        // counts once for each time it was logged.
        return static_cast<int>(std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    // Where the object's origin lands after composition.
    static std::pair<float, float> Origin(const SAnimObject& object) {
        float x = 0.0f, y = 0.0f;
        // The composed matrix carries the local origin (0, 0) onto the canvas, after every
        // parent's position and turn.
        object.state.matrix.TransformPoint(0.0f, 0.0f, x, y);
        return {x, y};
    }

    // Members are built in declaration order, so the string store and scene exist before the
    // factory and host the constructor registers into.
    vk_StringStore strings;
    vk_Scene scene;
    vk_ObjectFactory factory;
    vk_ScriptHost host;
};

TEST_F(ComplexAnimationTest, EveryPropertyKindIsSampledAtAndBetweenItsKeys) {
    // These are the expected halfway values for codes 1 and 2: 1 − cos(π/4) ≈ 0.293 and sin(π/4) ≈
    // 0.707. They match 1 − cos(πt/2) and sin(πt/2) at t = 0.5. So pos_y halfway is 10 + 10 ×
    // 0.293 ≈ 12.93 and scale_x is 1 + 2 × 0.707 ≈ 2.41.
    const float e1 = 1.0f - std::cos(kPi / 4.0f), e2 = std::sin(kPi / 4.0f);
    struct Case {
        const char* tp;
        float from, to;
        int code;
        float (*read)(const SAnimObject&);
        float half;  // expected at t = 0.5
    };
    const auto posX = [](const SAnimObject& o) { return o.animPosX; };
    const auto posY = [](const SAnimObject& o) { return o.animPosY; };
    const auto scaleX = [](const SAnimObject& o) { return o.scaleX; };
    const auto scaleY = [](const SAnimObject& o) { return o.scaleY; };
    const auto angle = [](const SAnimObject& o) { return o.angle; };
    const auto alpha = [](const SAnimObject& o) { return o.state.alpha; };
    const auto red = [](const SAnimObject& o) { return o.state.red; };
    const auto green = [](const SAnimObject& o) { return o.state.green; };
    const auto blue = [](const SAnimObject& o) { return o.state.blue; };
    const auto frame = [](const SAnimObject& o) { return static_cast<float>(o.state.frame); };
    // Code 3 lands on the straight midpoint 3 at t = 0.5 even though it is not code 0; alpha and
    // the colours read from the draw state, the rest from the object.
    const Case cases[] = {
        {"pos_x", 0, 40, 0, posX, 20},
        {"pos_y", 10, 20, 1, posY, 10 + 10 * e1},
        {"scale_x", 1, 3, 2, scaleX, 1 + 2 * e2},
        {"scale_y", 2, 4, 3, scaleY, 3},
        // Bezier with control values at the ends: the plain cubic blend.
        {"angle", 0, 1, 4, angle, 0.5f},
        {"alpha", 1, 0, 0, alpha, 0.5f},
        {"color_r", 0, 1, 0, red, 0.5f},
        {"color_g", 0, 1, 0, green, 0.5f},
        {"color_b", 0, 1, 0, blue, 0.5f},
        // Frames are truncated toward zero: 2 + 3 x 0.5 shows frame 3.
        {"frame", 2, 5, 0, frame, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tp);
        const std::string file =
            ComplexFile("<obj name=\"a\" res=\"part\"/>",
                        Func("f", false, FuncObj("a", Line(c.tp, {{0, c.from, float(c.code)}, {1, c.to, 0}}))));
        // Each case makes its own object, owl_<tp>, from its own file, so earlier cases' objects
        // stay in the scene without touching this one.
        vk_AnimImpl_Complex& impl = Load(file, std::string("owl_") + c.tp);
        const std::string name = std::string("owl_") + c.tp;
        // Setting animfunc and frame together picks the function and moves its clock without
        // stepping the scene.
        Lua("ObjSet('" + name + "', {animfunc = 'f', frame = 0})");
        // The same pointer is read after each later ObjSet, so the test relies on the instance
        // being posed in place rather than replaced.
        const SAnimObject* object = impl.FindInstance(0);
        ASSERT_NE(object, nullptr);
        EXPECT_NEAR(c.read(*object), c.from, 1e-4);
        Lua("ObjSet('" + name + "', {frame = 30})");
        EXPECT_NEAR(impl.GetTime(), 0.5f, 1e-6);
        EXPECT_NEAR(c.read(*object), c.half, 1e-4);
        Lua("ObjSet('" + name + "', {frame = 60})");
        EXPECT_NEAR(c.read(*object), c.to, 1e-4);
        // Past the last key the line holds its last value.
        Lua("ObjSet('" + name + "', {frame = 90})");
        EXPECT_NEAR(c.read(*object), c.to, 1e-4);
    }
}

TEST_F(ComplexAnimationTest, FunctionsLoopKeepingTheOvershootOrEndOnceAtTheirLength) {
    // One 2 s line is shared by a looping and a one-shot function: pos_x runs from 0 to 20, so x =
    // 10 t.
    const std::string line = Line("pos_x", {{0, 0, 0}, {2, 20, 0}});
    Load(ComplexFile("<obj name=\"a\" res=\"part\"/>",
                     Func("loop", true, FuncObj("a", line)) + Func("once", false, FuncObj("a", line))));
    vk_AnimImpl_Complex& impl = Impl("owl");
    Lua("ends = 0; AnimPlay('owl', 'loop', function(p) ends = ends + 1 end)");
    Lua("ObjSet('owl', {frame = 114})");  // 1.9 s
    // 1.9 + 0.25 = 2.15 passes the 2 s length; the loop keeps the 0.15 s overshoot instead of
    // restarting at 0, giving x = 1.5.
    Frame(0.25f);
    EXPECT_NEAR(impl.GetTime(), 0.15f, 1e-5);
    EXPECT_NEAR(impl.FindInstance(0)->animPosX, 1.5f, 1e-4);

    // ends is 1 at the end, so neither the loop's wrap nor the switch to 'once' called a callback;
    // only the end of 'once' did.
    Lua("AnimPlay('owl', 'once', function(p) ends = ends + 1 end)");
    // Twelve 0.25 s steps are 3 s, but the clock stops at exactly 2 s, stops playing, and reports
    // frame 120.
    for (int i = 0; i < 12; ++i) Frame(0.25f);
    EXPECT_EQ(impl.GetTime(), 2.0f);
    EXPECT_FALSE(impl.IsPlaying());
    EXPECT_NEAR(impl.FindInstance(0)->animPosX, 20.0f, 1e-4);
    EXPECT_EQ(Value("ends"), "i:1");
    EXPECT_EQ(Value("ObjGet('owl').frame"), "i:120");

    // Stopping shows the pose at 0; a pause freezes the clock where it is.
    Lua("AnimStop('owl')");
    EXPECT_EQ(impl.GetTime(), 0.0f);
    EXPECT_EQ(impl.FindInstance(0)->animPosX, 0.0f);
    // The pause comes right after play, so the first step leaves the clock at 0; the step after
    // unpausing counts in full.
    Lua("AnimPlay('owl', 'loop'); AnimPause('owl', 1)");
    Frame(0.25f);
    EXPECT_EQ(impl.GetTime(), 0.0f);
    Lua("AnimPause('owl', 0)");
    Frame(0.25f);
    EXPECT_EQ(impl.GetTime(), 0.25f);
}

TEST_F(ComplexAnimationTest, ALoopingLineWrapsToItsLoopFrameOneStepAfterItsEnd) {
    // The other object's line makes the function 5 s long.
    Load(ComplexFile(
        "<obj name=\"a\" res=\"part\"/><obj name=\"b\" res=\"part\"/>",
        Func("f", true,
             FuncObj("a", Line("pos_x", {{0, 0, 0}, {1, 10, 0}, {2, 20, 0}}, "loop=\"1\" loop_frame=\"1\"")) +
                 FuncObj("b", Line("pos_x", {{0, 0, 0}, {5, 5, 0}})))));
    // Line a ends at 2 s and loops to its key 1 at 1 s, while the function runs on to b's 5 s.
    vk_AnimImpl_Complex& impl = Impl("owl");
    Lua("AnimPlay('owl', 'f')");
    for (int i = 0; i < 9; ++i) Frame(0.25f);  // 2.25 s: past the end, still the last key
    EXPECT_NEAR(impl.FindInstance(0)->animPosX, 20.0f, 1e-4);
    Frame(0.25f);  // 2.5 s on the clock, 1.5 s on the line
    // At 2.5 s the line time 1.5 equals the loop frame's 1 s plus the 0.5 s past the end, halfway
    // between 10 and 20.
    EXPECT_NEAR(impl.FindInstance(0)->animPosX, 15.0f, 1e-4);
}

TEST_F(ComplexAnimationTest, AChildTurnsAboutItsParentsPivot) {
    Load(
        ComplexFile("<obj name=\"arm\" res=\"part\" pos_x=\"100\"><obj name=\"hand\" res=\"part\" pos_x=\"10\"/></obj>",
                    Func("f", false,
                         FuncObj("arm", Line("angle", {{0, 0, 0}, {1, kPi, 0}}) + Line("alpha", {{0, 0.5f, 0}})) +
                             FuncObj("hand", Line("scale_x", {{0, 2, 0}}) + Line("alpha", {{0, 0.5f, 0}})))));
    vk_AnimImpl_Complex& impl = Impl("owl");
    Lua("ObjSet('owl', {animfunc = 'f', frame = 30})");  // the arm turned by a quarter
    // Index 1 finds the nested hand though the instance list holds one entry, so FindInstance
    // indices count nested objects too.
    const SAnimObject* arm = impl.FindInstance(0);
    const SAnimObject* hand = impl.FindInstance(1);
    ASSERT_TRUE(arm && hand);
    EXPECT_EQ(hand->parent, arm);
    // A function object for a child makes no instance of its own.
    EXPECT_EQ(impl.GetInstances().size(), 1u);
    // The arm turns about its own origin, which stays at its pos_x of 100.
    auto [ax, ay] = Origin(*arm);
    EXPECT_NEAR(ax, 100.0f, 1e-3);
    EXPECT_NEAR(ay, 0.0f, 1e-3);
    // (10, 0) from the arm, turned a quarter about the arm's origin.
    auto [hx, hy] = Origin(*hand);
    // Half of π is a quarter turn, which carries (10, 0) to (0, −10): positive angles turn +x
    // toward −y here.
    EXPECT_NEAR(hx, 100.0f, 1e-3);
    EXPECT_NEAR(hy, -10.0f, 1e-3);
    // The hand's own scale does not move its origin; alpha multiplies down.
    EXPECT_NEAR(hand->state.alpha, 0.25f, 1e-6);
}

TEST_F(ComplexAnimationTest, DrawsInDepthOrderOnlyWhatHasStartedAsOneBatch) {
    Load(ComplexFile(
        "<obj name=\"back\" res=\"part\" pos_z=\"5\"/><obj name=\"front\" res=\"part\" pos_z=\"1\">"
        "<obj name=\"kid\" res=\"part\" pos_x=\"50\"/></obj>",
        Func("f", false,
             FuncObj("back", Line("pos_x", {{0, 300, 0}})) + FuncObj("front", Line("pos_x", {{0.5f, 100, 0}})) +
                 FuncObj("kid", Line("pos_y", {{0, 7, 0}})))));
    // front's only key is at 0.5 s, so it has not started yet; back's key at 0 shows it at once.
    Lua("AnimPlay('owl', 'f')");
    VertexLog early;
    early.SetBatching(false);
    scene.Draw(early);
    // The front object has not started, so neither it nor its child is drawn.
    ASSERT_EQ(early.draws.size(), 1u);
    // back sits at 300 from its line, and its quad's first vertex is 5 to the left.
    EXPECT_NEAR(early.draws[0].vertices.vertices[0].x, 300.0f - 5.0f, 1e-4);
    // Though the log's batching was turned off, the animation's draw is recorded as batched and
    // the log's own setting is off again afterwards.
    EXPECT_TRUE(early.draws[0].batching);
    EXPECT_FALSE(early.IsBatching());

    // Three 0.2 s steps reach 0.6 s, past front's start.
    for (int i = 0; i < 3; ++i) Frame(0.2f);
    VertexLog later;
    scene.Draw(later);
    ASSERT_EQ(later.draws.size(), 3u);
    // Front (lower depth) first, then its child, then the back.
    EXPECT_NEAR(later.draws[0].vertices.vertices[0].x, 100.0f - 5.0f, 1e-4);
    // The child adds its pos_x of 50 to front's 100 and takes its pos_y of 7 from its own line.
    EXPECT_NEAR(later.draws[1].vertices.vertices[0].x, 150.0f - 5.0f, 1e-4);
    EXPECT_NEAR(later.draws[1].vertices.vertices[0].y, 7.0f - 5.0f, 1e-4);
    EXPECT_NEAR(later.draws[2].vertices.vertices[0].x, 300.0f - 5.0f, 1e-4);
    // Each quad is two triangles already placed on the canvas, so every draw state carries the
    // identity matrix.
    for (const auto& draw : later.draws) {
        EXPECT_EQ(draw.vertices.Count(), 6u);
        EXPECT_TRUE(draw.state.matrix.SameBits(vk_Matrix::Identity()));
    }
}

TEST_F(ComplexAnimationTest, AGridLineDeformsTheMeshAndSkipsTrianglesOutsideIt) {
    // Each key holds the four corners of a 10 by 10 square with texture coordinates, moved right
    // by shift.
    const auto key = [](float t, float shift) {
        std::ostringstream xml;
        xml << "<fr t=\"" << t << "\" v=\"0\" i=\"0\"><vertexs>";
        const float corners[4][4] = {{0, 0, 0, 0}, {10, 0, 1, 0}, {0, 10, 0, 1}, {10, 10, 1, 1}};
        for (const auto& c : corners)
            xml << "<v x=\"" << c[0] + shift << "\" y=\"" << c[1] << "\" tu=\"" << c[2] << "\" tv=\"" << c[3] << "\"/>";
        xml << "</vertexs></fr>";
        return xml.str();
    };
    // Three triangles: two cover the square, the third names vertex 9 of four.
    const std::string grid =
        "<anim tp=\"grid\"><triangles><tr v0=\"0\" v1=\"1\" v2=\"2\"/><tr v0=\"1\" v1=\"3\" "
        "v2=\"2\"/><tr v0=\"1\" v1=\"9\" v2=\"2\"/></triangles>" +
        key(0, 0) + key(1, 4) + "</anim>";
    vk_AnimImpl_Complex& impl =
        Load(ComplexFile("<obj name=\"cloth\" res=\"part\"/>", Func("f", false, FuncObj("cloth", grid))));
    Lua("ObjSet('owl', {animfunc = 'f', frame = 30})");
    const SAnimObject* cloth = impl.FindInstance(0);
    ASSERT_TRUE(cloth && cloth->mesh);
    // At frame 30, 0.5 s, vertex 1 is halfway between x = 10 and x = 14, so 12; its tu of 1 is the
    // same in both keys.
    EXPECT_NEAR((*cloth->mesh)[1].x, 12.0f, 1e-4);
    EXPECT_NEAR((*cloth->mesh)[1].tu, 1.0f, 1e-6);
    VertexLog render;
    scene.Draw(render);
    ASSERT_EQ(render.draws.size(), 1u);
    const auto& v = render.draws[0].vertices.vertices;
    ASSERT_EQ(v.size(), 6u);  // the third triangle names a vertex the mesh lacks
    // Vertex 1 (second corner) at its mesh place relative to the frame's corner.
    EXPECT_NEAR(v[1].x, 12.0f - 5.0f - 5.0f, 1e-4);
    EXPECT_NEAR(v[1].y, 0.0f - 5.0f - 5.0f, 1e-4);
    EXPECT_NEAR(v[1].u, 1.0f, 1e-6);
}

TEST_F(ComplexAnimationTest, AFreeParticleSystemFollowsItsObjectFromItsKeyframe) {
    // drawoff_x 3 shifts the system from the object's place, is_particle_free makes the system
    // free, and ps_fr_index 1 holds it back until the line's keyframe 1.
    Load(ComplexFile("<obj name=\"wing\" res=\"part\" drawoff_x=\"3\"><ps is_particle_free=\"1\"/></obj>",
                     Func("f", false,
                          FuncObj("wing", "<ps ps_fr_index=\"1\"><emit/></ps>" +
                                              Line("pos_x", {{0, 0, 0}, {1, 10, 0}, {2, 20, 0}})))));
    vk_AnimImpl_Complex& impl = Impl("owl");
    Lua("AnimPlay('owl', 'f')");
    Frame(0.5f);
    const SAnimObject* wing = impl.FindInstance(0);
    ASSERT_TRUE(wing && wing->ps);
    EXPECT_FALSE(wing->psRunning);  // keyframe 1 not reached yet
    // 1.5 s passes keyframe 1 at t = 1; the object is at 15 there and the system at 15 + 3.
    Frame(1.0f);
    EXPECT_TRUE(wing->psRunning);
    EXPECT_NEAR(wing->ps->position.x, 15.0f + 3.0f, 1e-3);
    // One more step reaches 1.75 s: 17.5 + 3.
    Frame(0.25f);
    EXPECT_NEAR(wing->ps->position.x, 17.5f + 3.0f, 1e-3);
    // Each object has a system of its own, not the parsed file's.
    EXPECT_NE(wing->ps.get(), impl.GetResource()->objects[0]->ps.get());
    // Pausing the animation also stops the object's system.
    Lua("AnimPause('owl', 1)");
    EXPECT_FALSE(wing->psRunning);
}

TEST_F(ComplexAnimationTest, ObjectsShareOneParsedFileButPoseAlone) {
    const std::string file = ComplexFile("<obj name=\"a\" res=\"part\"/>",
                                         Func("f", true, FuncObj("a", Line("pos_x", {{0, 0, 0}, {1, 10, 0}}))));
    folder.Write("assets/anims/owl.xml", file);
    // Three objects name the same path; the resource checks below show they share one parsed file.
    for (const char* name : {"o1", "o2", "o3"}) Make(name, "assets/anims/owl");
    EXPECT_EQ(Impl("o1").GetResource(), Impl("o2").GetResource());
    EXPECT_EQ(Impl("o1").GetResource(), Impl("o3").GetResource());
    // Frame 15 is 0.25 s and frame 45 is 0.75 s on a 0 to 10 line, giving 2.5 and 7.5; o3 never
    // gets a function, so it has no instance.
    Lua("ObjSet('o1', {animfunc = 'f', frame = 15}); ObjSet('o2', {animfunc = 'f', frame = 45})");
    EXPECT_NEAR(Impl("o1").FindInstance(0)->animPosX, 2.5f, 1e-4);
    EXPECT_NEAR(Impl("o2").FindInstance(0)->animPosX, 7.5f, 1e-4);
    EXPECT_EQ(Impl("o3").FindInstance(0), nullptr);
}

TEST_F(ComplexAnimationTest, TagsReshapeTheCurrentAndLaterCopies) {
    Load(ComplexFile(
        "<obj name=\"a\" res=\"part\"/>",
        Func("f", false,
             FuncObj("a", "<anim tp=\"pos_x\"><fr t=\"0\" v=\"0\"/><fr t=\"1\" v=\"4\" tag=\"reach\"/></anim>")) +
            Func("g", false, FuncObj("a", "<anim tp=\"pos_y\"><fr t=\"0\" v=\"1\" tag=\"reach\"/></anim>"))));
    vk_AnimImpl_Complex& impl = Impl("owl");
    // Before any value is set, the tag reads back as null.
    EXPECT_EQ(Value("ObjGet('owl').reach"), "null");
    // Setting reach replaces the tagged key's value, so at frame 60, 1 s, x is 30.5 instead of 4.
    Lua("ObjSet('owl', {animfunc = 'f', frame = 60, reach = 30.5})");
    EXPECT_NEAR(impl.FindInstance(0)->animPosX, 30.5f, 1e-4);
    // g was parsed before the value was set, yet its tagged key also takes 30.5, and the object
    // keeps reach as a float.
    Lua("ObjSet('owl', {animfunc = 'g', frame = 0})");
    EXPECT_NEAR(impl.FindInstance(0)->animPosY, 30.5f, 1e-4);
    EXPECT_EQ(Value("ObjGet('owl').reach"), "f:30.5");
}

TEST_F(ComplexAnimationTest, BrokenContentSaysSoAndPlaysWhatItCan) {
    struct Case {
        const char* name;
        std::string xml;
        const char* line;  // expected once, or null
        size_t instances;
    };
    // missing_object and unknown_property must log their warning exactly once and still pose what
    // they can. no_lists has no objs or funcs. empty_line has a line with no keys but a loop frame
    // of 7.
    const Case cases[] = {
        {"missing_object",
         ComplexFile(
             "<obj name=\"a\" res=\"part\"/>",
             Func("f", false, FuncObj("ghost", Line("pos_x", {{0, 1, 0}})) + FuncObj("a", Line("pos_x", {{0, 1, 0}})))),
         "Warning: the function 'f' of assets/anims/missing_object.xml animates the object 'ghost', which is not "
         "there.",
         1},
        {"unknown_property",
         ComplexFile("<obj name=\"a\" res=\"part\"/>", Func("f", false, FuncObj("a", Line("wobble", {{0, 1, 0}})))),
         "Warning: the animation assets/anims/unknown_property.xml has a line of the unknown property 'wobble'.", 1},
        {"no_lists", "<animation type=\"complex\"/>", nullptr, 0},
        {"empty_line",
         ComplexFile("<obj name=\"a\" res=\"part\"/>",
                     Func("f", true, FuncObj("a", "<anim tp=\"pos_x\" loop=\"1\" loop_frame=\"7\"/>"))),
         nullptr, 1},
        // A ps for an object without a particle system is ignored.
        {"stray_ps",
         ComplexFile("<obj name=\"a\" res=\"part\"/>",
                     Func("f", true, FuncObj("a", "<ps ps_fr_index=\"0\"><emit/></ps>"))),
         nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so Count sees only this file's warnings.
        log.lines.clear();
        vk_AnimImpl_Complex& impl = Load(c.xml, c.name);
        Lua(std::string("AnimPlay('") + c.name + "', 'f')");
        // Stepping and drawing must get through these files without failing.
        for (int i = 0; i < 3; ++i) Frame(0.2f);
        VertexLog render;
        scene.Draw(render);
        EXPECT_EQ(impl.GetInstances().size(), c.instances);
        if (c.line) {
            EXPECT_EQ(Count(c.line), 1);
        }
        // Playing a function the file does not have leaves no instances.
        Lua(std::string("AnimPlay('") + c.name + "', 'nothing')");
        Frame(0.2f);
        EXPECT_TRUE(impl.GetInstances().empty());
    }
}

}  // namespace

namespace {

// An arm that turns a quarter and fades out while its hand slides along, with
// a free particle system on the hand that emits four particles a second: the
// same in both forms.
const char* const armXml =
    "<animation type=\"complex\"><objs><obj name=\"arm\" res=\"part\" pos_x=\"100\">"
    "<obj name=\"hand\" res=\"part\" pos_x=\"10\" frame=\"0\"><ps is_particle_free=\"1\"/></obj></obj></objs>"
    "<funcs><func name=\"f\" loop=\"1\"><obj name=\"arm\">"
    "<anim tp=\"angle\"><fr t=\"0\" v=\"0\"/><fr t=\"1\" v=\"1.570796\"/></anim>"
    "<anim tp=\"alpha\"><fr t=\"0\" v=\"1\"/><fr t=\"1\" v=\"0\"/></anim></obj>"
    "<obj name=\"hand\"><anim tp=\"pos_x\"><fr t=\"0\" v=\"0\"/><fr t=\"1\" v=\"20\"/></anim>"
    "<ps ps_fr_index=\"0\" ver=\"1.3\"><emit name=\"e\" playing=\"1\" lifetime=\"5\" res=\"part\">"
    "<part_count><p t=\"0\" v=\"4\"/></part_count><part_lifetime><p t=\"0\" v=\"100\"/></part_lifetime>"
    "<particles><scale_x><p t=\"0\" v=\"1\"/></scale_x><scale_y><p t=\"0\" v=\"1\"/></scale_y>"
    "<alpha><p t=\"0\" v=\"1\"/></alpha></particles></emit></ps></obj>"
    "</func></funcs></animation>";

std::string ArmBinary() {
    using namespace anm;
    // A curve that holds one value: one key and no delta.
    const auto curve = [](uint8_t id, float value) {
        return Object(id, serial_bytes::List(3, {Float(1, 0) + Float(2, value)}) + Float(1, 0));
    };
    // The emitter carries the XML emitter's values: 5 as a float field and one-value curves for 4,
    // 100 and three times 1, under this format's field ids.
    const std::string emitter = Word(1, 1) + Byte(7, 1) + Float(6, 5) + Word(4, 7) + curve(43, 4) + curve(44, 100) +
                                curve(56, 1) + curve(57, 1) + curve(60, 1);
    const std::string system = serial_bytes::List(6, {emitter}) + U8(0);
    const std::string ps = U8(14) + Word(1, 0) + Byte(2, 1) + U8(11) + system + U8(0);
    // Each object starts with its index as Word 1, takes its pos_x as float 5 and its resource as
    // name id 7, "part" in the Names table; the hand nests in list 15 of the arm.
    const std::string hand = Word(1, 1) + Float(5, 10) + Word(9, 7) + ps;
    const std::string arm = Word(1, 0) + Float(5, 100) + Word(9, 7) + List(15, {hand});
    const std::string function = Text(1, "f") + Byte(2, 1) +
                                 List(3, {FunctionObject(0, {Line(7, {{0, 0}, {1, 90}}), Line(8, {{0, 255}, {1, 0}})}),
                                          FunctionObject(1, {Line(0, {{0, 0}, {1, 20}})}),
                                          // An index no object carries is skipped.
                                          FunctionObject(40, {Line(0, {{0, 0}})})});
    // The names table comes first, then the objects as list 4 and the functions as list 5.
    return File(Names({{7, "part"}}) + List(4, {arm}) + List(5, {function}));
}

TEST_F(ComplexAnimationTest, TheBinaryFormDrawsAsTheXmlForm) {
    folder.Write("assets/anims/xml_arm.xml", armXml);
    folder.Write("assets/anims/bin_arm.anm", ArmBinary());
    std::vector<VertexLog> logs;
    std::vector<uint32_t> particles;
    // Both objects load through the same script path, one from .xml and one from .anm; each is
    // deleted before the next, so each log holds only its own draws.
    for (const char* name : {"xml_arm", "bin_arm"}) {
        SCOPED_TRACE(name);
        Make(name, std::string("assets/anims/") + name);
        vk_AnimImpl_Complex& impl = Impl(name);
        Lua(std::string("AnimPlay('") + name + "', 'f')");
        Frame(0.5f);
        const SAnimObject* hand = impl.FindInstance(1);
        ASSERT_TRUE(hand && hand->hasPS && hand->ps);
        EXPECT_TRUE(hand->is_particle_free);
        particles.push_back(hand->ps->GetParticleCount());  // each copy emits, not only the resource's system
        EXPECT_EQ(hand->res, "part");
        // At 0.5 s the arm has turned half of 1.570796.
        EXPECT_NEAR(impl.FindInstance(0)->angle, 1.570796f / 2.0f, 1e-5);
        VertexLog log;
        scene.Draw(log);
        logs.push_back(std::move(log));
        Lua(std::string("ObjDelete('") + name + "')");
    }
    ASSERT_GT(particles[0], 0u);
    EXPECT_EQ(particles[1], particles[0]);
    // The arm, the hand, and the hand's particles, a quad each.
    ASSERT_EQ(logs[0].draws.size(), 3u);
    ASSERT_EQ(logs[1].draws.size(), logs[0].draws.size());
    // The third draw holds six vertices for each live particle.
    EXPECT_EQ(logs[1].draws[2].vertices.vertices.size(), 6u * particles[0]);
    for (size_t d = 0; d < logs[0].draws.size(); ++d) {
        const auto& a = logs[0].draws[d].vertices.vertices;
        const auto& b = logs[1].draws[d].vertices.vertices;
        ASSERT_EQ(a.size(), b.size());
        for (size_t n = 0; n < a.size(); ++n) {
            EXPECT_NEAR(a[n].x, b[n].x, 1e-3);
            EXPECT_NEAR(a[n].y, b[n].y, 1e-3);
            EXPECT_NEAR(a[n].u, b[n].u, 1e-6);
            EXPECT_NEAR(a[n].alpha, b[n].alpha, 1e-5);
        }
        // The arm and hand draws both show 0.5: the hand has no alpha line of its own, so it
        // carries the arm's fade.
        if (d < 2) {
            EXPECT_NEAR(a[0].alpha, 0.5f, 1e-5);  // the arm's fade; free particles do not follow it
        }
    }
}

TEST_F(ComplexAnimationTest, CutOrHostileBinaryFilesLoadNothingAndNeverHang) {
    using namespace anm;
    // ArmBinary is the intact source of every cut. Prefix lengths run from 0 up to two bytes short
    // of it, so neither the whole file nor the one missing only its terminator is tried.
    const std::string whole = ArmBinary();
    std::vector<std::pair<std::string, std::string>> files;
    // Every cut inside the data (the last byte is the optional terminator).
    for (size_t cut = 0; cut + 1 < whole.size(); ++cut)
        files.emplace_back("cut" + std::to_string(cut), whole.substr(0, cut));
    // Counts far beyond the data, a type that is not ours, children nested past any sane depth.
    files.emplace_back("huge_count", File(U8(4) + U16(65535) + Word(1, 0) + U8(0) + U8(0xEE)));
    files.emplace_back("other_type", File("", "rnd"));
    // Built inside out: each pass wraps the previous object as the only child in list 15 of a new
    // one, giving 400 levels.
    std::string nested = Word(1, 0);
    for (int depth = 0; depth < 400; ++depth) nested = Word(1, static_cast<uint16_t>(depth)) + List(15, {nested});
    files.emplace_back("deep", File(List(4, {nested})));
    // A frame index and loop frame beyond everything, triangles outside the mesh.
    const std::string grid = Byte(1, 20) + Word(3, 900) + List(4, {Float(1, 0) + List(8, {Float(1, 1)}), Float(1, 1)}) +
                             List(5, {Word(1, 5000) + Word(2, 0) + Word(3, 1)});
    // The grid line poses object 0, whose resource is name id 1, "part"; its only triangle names
    // vertex 5000.
    files.emplace_back("odd_grid", File(Names({{1, "part"}}) + List(4, {Word(1, 0) + Word(9, 1)}) +
                                        List(5, {Text(1, "f") + Byte(2, 1) + List(3, {FunctionObject(0, {grid})})})));
    int loaded = 0;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        folder.Write("assets/anims/" + name + ".anm", bytes);
        Make(name, "assets/anims/" + name);
        Lua("AnimPlay('" + name + "', 'f')");
        for (int i = 0; i < 3; ++i) Frame(0.4f);
        VertexLog log;
        scene.Draw(log);
        auto* animation = dynamic_cast<vk_Animation*>(scene.FindObject(name));
        ASSERT_NE(animation, nullptr);
        if (animation->GetImpl()) ++loaded;
        // cut5 is the one prefix the test names as too short to load.
        if (name == "huge_count" || name == "other_type" || name == "deep" || name == "cut5") {
            EXPECT_EQ(animation->GetImpl(), nullptr);
        }
        if (name == "odd_grid") {
            ASSERT_NE(animation->GetImpl(), nullptr);
            EXPECT_TRUE(log.draws.empty());  // the only triangle lies outside the mesh
        }
        Lua("ObjDelete('" + name + "')");
    }
    // Cuts at field boundaries still load a complete (smaller) animation.
    EXPECT_GT(loaded, 1);
    // Most cuts must fail: fewer than half of all files may load.
    EXPECT_LT(loaded, static_cast<int>(files.size()) / 2);
}

}  // namespace

namespace {

// Records plain texture draws as well as vertex lists.
struct TextureAndVertexLog : VertexLog {
    // Keeps each plain texture draw with its state, so a test can see a bound child drawn as a
    // texture.
    void DrawTexture(const vk_TextureRef& texture, const vk_DrawState& state) override {
        textures.push_back({texture, state});
    }
    struct Shown {
        vk_TextureRef texture;
        vk_DrawState state;
    };
    std::vector<Shown> textures;
};

TEST_F(ComplexAnimationTest, ABoundChildIsDrawnWhereItsSubObjectIsInsteadOfThePicture) {
    Load(ComplexFile("<obj name=\"head\" anim_tag=\"hat\" res=\"part\" pos_x=\"40\"/>",
                     Func("f", false, FuncObj("head", Line("pos_y", {{0, 0, 0}, {1, 10, 0}})))));
    // hat matches the head's anim_tag and is attached to the animation, so it is drawn in the
    // head's place.
    Lua("ObjCreate('hat', 'spr'); ObjSet('hat', {res = 'assets/anims/part'}); ObjAttach('hat', 'owl')");
    Lua("ObjCreate('loose', 'spr'); ObjSet('loose', {res = 'assets/anims/part'}); ObjAttach('loose', 'owl')");
    Lua("AnimPlay('owl', 'f')");
    // At 0.5 s the head is at (40, 5).
    Frame(0.5f);
    TextureAndVertexLog log;
    scene.Draw(log);
    // The sub-object's own picture gives way to the child; a named child no
    // sub-object carries is the animation's too, and shows nowhere.
    EXPECT_TRUE(log.draws.empty());
    ASSERT_EQ(log.textures.size(), 1u);
    float x = 0.0f, y = 0.0f;
    log.textures[0].state.matrix.TransformPoint(0.0f, 0.0f, x, y);
    EXPECT_NEAR(x, 40.0f, 1e-4);
    EXPECT_NEAR(y, 5.0f, 1e-4);

    // Once the child leaves, the sub-object shows its own picture again.
    Lua("ObjDelete('hat')");
    TextureAndVertexLog after;
    scene.Draw(after);
    // Only the head's own quad is drawn again; no texture draw remains.
    EXPECT_EQ(after.draws.size(), 1u);
    EXPECT_TRUE(after.textures.empty());
}

}  // namespace

namespace {

TEST_F(ComplexAnimationTest, AnAttachedParticleSystemIsDrawnWithItsObject) {
    const std::string curves =
        "<part_count><p t=\"0\" v=\"1\"/></part_count><part_lifetime><p t=\"0\" "
        "v=\"100\"/></part_lifetime>";
    vk_AnimImpl_Complex& impl =
        Load(ComplexFile("<obj name=\"tail\" res=\"part\"><ps/></obj>",
                         Func("f", false,
                              FuncObj("tail",
                                      "<ps ps_fr_index=\"0\" ver=\"1.3\"><emit name=\"e\" playing=\"1\" lifetime=\"5\" "
                                      "res=\"part\">" +
                                          curves + "</emit></ps>" + Line("pos_x", {{0, 0, 0}, {1, 100, 0}})))));
    Lua("AnimPlay('owl', 'f')");
    std::vector<float> particleX;
    for (int i = 0; i < 2; ++i) {
        Frame(0.25f);
        const SAnimObject* tail = impl.FindInstance(0);
        ASSERT_TRUE(tail && tail->psRunning);
        ASSERT_GT(tail->ps->GetParticleCount(), 0u);
        VertexLog log;
        scene.Draw(log);
        // The object's own quad, then its particles.
        ASSERT_EQ(log.draws.size(), 2u);
        particleX.push_back(log.draws[1].vertices.vertices[0].x);
    }
    // The object moves 100 units a second, so one 0.25 s step carries the drawn particles 25 units
    // along.
    EXPECT_NEAR(particleX[1] - particleX[0], 25.0f, 1e-3);
}

}  // namespace

namespace {

TEST_F(ComplexAnimationTest, ParticleSystemsStartOverAtEachLoopUnlessTheyRunAcrossLoops) {
    struct Case {
        const char* name;
        const char* psAttributes;
        float afterWrap;  // the system's running time after five steps; the function wraps in the fourth
    };
    const Case cases[] = {
        {"restarts", "", 0.5f},
        {"runs_on", "is_ps_process_loop=\"1\"", 1.25f},
    };
    // The function is 1 s long. Without is_ps_process_loop the system starts over when it wraps
    // and has counted 0.5 s by the fifth step. With it the system keeps all five steps, 5 × 0.25 =
    // 1.25.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vk_AnimImpl_Complex& impl =
            Load(ComplexFile(std::string("<obj name=\"a\" res=\"part\"><ps ") + c.psAttributes + "/></obj>",
                             Func("f", true,
                                  FuncObj("a", "<ps ps_fr_index=\"0\" ver=\"1.3\"/>" +
                                                   Line("pos_x", {{0, 0, 0}, {1, 10, 0}})))),
                 c.name);
        Lua(std::string("AnimPlay('") + c.name + "', 'f')");
        for (int i = 0; i < 5; ++i) Frame(0.25f);  // wraps at the fourth step
        const SAnimObject* a = impl.FindInstance(0);
        ASSERT_TRUE(a && a->ps);
        EXPECT_NEAR(a->ps->totalTime, c.afterWrap, 1e-5);
    }
}

}  // namespace

namespace {

TEST_F(ComplexAnimationTest, CalcTypeTakesDrawOffsetsOutOfPositionsAndGivesThemToChildren) {
    struct Case {
        const char* root;
        float ax, ay;  // where the parent's origin lands
        float bx, by;  // and the child's
    };
    // The parent at 100 with a line adding 10 and a draw offset of (4, 6); the
    // child 10 from it with a draw offset of (2, 3).
    const Case cases[] = {
        {"", 110.0f, 0.0f, 120.0f, 0.0f},
        {"calc_type=\"1\"", 106.0f, -6.0f, 118.0f, -3.0f},
    };
    // n gives each case its own object and file name.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        const std::string name = "calc" + std::to_string(n++);
        vk_AnimImpl_Complex& impl = Load(
            ComplexFile(
                "<obj name=\"a\" res=\"part\" pos_x=\"100\" drawoff_x=\"4\" drawoff_y=\"6\">"
                "<obj name=\"b\" res=\"part\" pos_x=\"10\" drawoff_x=\"2\" drawoff_y=\"3\"/></obj>",
                Func("f", false, FuncObj("a", Line("pos_x", {{0, 10, 0}})) + FuncObj("b", Line("pos_y", {{0, 0, 0}}))),
                c.root),
            name);
        // Playing poses the instances at once, with no step before the origins are read. Without
        // calc_type the parent lands at 100 + 10 = 110 and the child at 120, offsets unused. With
        // calc_type 1 the parent's origin moves back by its offset to (106, −6) and the child
        // lands at (118, −3).
        Lua("AnimPlay('" + name + "', 'f')");
        const auto [ax, ay] = Origin(*impl.FindInstance(0));
        const auto [bx, by] = Origin(*impl.FindInstance(1));
        EXPECT_NEAR(ax, c.ax, 1e-4);
        EXPECT_NEAR(ay, c.ay, 1e-4);
        EXPECT_NEAR(bx, c.bx, 1e-4);
        EXPECT_NEAR(by, c.by, 1e-4);
    }
}

TEST_F(ComplexAnimationTest, AFreeSystemFollowsOnlyWhatItsDependParamsName) {
    struct Case {
        const char* depend;
        float x;      // the particle's middle on the canvas
        float alpha;  // and its alpha
    };
    // The object sits at 50 at half alpha; its free system's one particle is
    // born there, in the animation's space.
    const Case cases[] = {
        {"", 50.0f, 1.0f},
        {"<depend_params pos_x=\"1\" alpha=\"1\"/>", 100.0f, 0.5f},  // moved once more by the object, and faded
        {"<depend_params wobble=\"1\"/>", 50.0f, 1.0f},              // a name it does not know follows nothing
    };
    // One particle with an alpha curve held at 1, born where the object is when the system starts.
    const std::string emitter =
        "<ps ps_fr_index=\"0\" ver=\"1.3\"><emit name=\"e\" playing=\"1\" lifetime=\"5\" res=\"part\">"
        "<part_count><p t=\"0\" v=\"1\"/></part_count><part_lifetime><p t=\"0\" v=\"100\"/></part_lifetime>"
        "<particles><alpha><p t=\"0\" v=\"1\"/></alpha></particles></emit></ps>";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depend);
        const std::string name = "dep" + std::to_string(n++);
        // The object has no res of its own here, and its alpha line holds 0.5 from 0 to 10 s.
        Load(ComplexFile(std::string("<obj name=\"a\" pos_x=\"50\">") + c.depend + "<ps is_particle_free=\"1\"/></obj>",
                         Func("f", false, FuncObj("a", emitter + Line("alpha", {{0, 0.5f, 0}, {10, 0.5f, 0}})))),
             name);
        Lua("AnimPlay('" + name + "', 'f')");
        Frame(0.25f);
        VertexLog log;
        scene.Draw(log);
        ASSERT_FALSE(log.draws.empty());
        // The last draw is read as the particle's; averaging all its vertices gives the middle of
        // the quads.
        const auto& vertices = log.draws.back().vertices.vertices;
        ASSERT_TRUE(!vertices.empty() && vertices.size() % 6 == 0);
        float x = 0.0f;  // the particles do not move: they share one middle
        for (const auto& vertex : vertices) x += vertex.x / static_cast<float>(vertices.size());
        EXPECT_NEAR(x, c.x, 1e-3);
        EXPECT_NEAR(vertices[0].alpha, c.alpha, 1e-6);
        Lua("ObjDelete('" + name + "')");
    }
}

TEST_F(ComplexAnimationTest, ABoundChildTakesThePointerWhereItsTurnedSubObjectIs) {
    Load(ComplexFile(
        "<obj name=\"arm\" res=\"part\" pos_x=\"100\"><obj name=\"hand\" anim_tag=\"hand\" pos_x=\"10\"/></obj>",
        Func("f", false,
             FuncObj("arm", Line("angle", {{0, 0, 0}, {1, kPi, 0}})) + FuncObj("hand", Line("alpha", {{0, 1, 0}})))));
    Lua("ObjCreate('hand', 'spr'); ObjSet('hand', {res = 'assets/anims/part'}); ObjAttach('hand', 'owl')");
    Lua("AnimPlay('owl', 'f')");
    Frame(0.5f);  // the arm turned by a quarter
    // Picks from the scene's origin and returns the object under the point, or null.
    const auto pick = [&](float x, float y) { return PickAt(scene.GetOrigin(), x, y); };
    vk_Object* hand = scene.FindObject("hand");
    EXPECT_EQ(pick(100.0f, -10.0f), hand);   // (10, 0) from the arm, turned
    EXPECT_EQ(pick(110.0f, 0.0f), nullptr);  // where it would be unturned
    Lua("ObjDelete('hand')");
    // Once the sprite is deleted, the bound place picks nothing.
    EXPECT_EQ(pick(100.0f, -10.0f), nullptr);
}

}  // namespace
