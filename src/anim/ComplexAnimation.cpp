/*
 * Parses a complex animation, from XML or from a binary record stream, into a vk_ComplexAnimRes: a
 * tree of objects, named functions of keyframe lines per object, and the names of tagged
 * keyframes. The resource is shared through the resource cache, and its activeCount makes only the
 * first implementation to activate load the shared objects' textures. Each vk_AnimImpl_Complex
 * works on its own copy of the played function and its own clones of the root objects that
 * function animates. Every Evaluate turns the current time into a pose for each clone, and Compose
 * folds it down the tree and runs the particle systems. Draw and DispatchInput then walk the
 * clones, handing bound children their composed state. The resource must be set by LoadXml or
 * LoadBinary before OnActivate and Play do anything.
 */
#include "anim/ComplexAnimation.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>

#include "assets/BinaryReader.h"
#include "assets/FileManager.h"
#include "assets/XmlAttributes.h"
#include "foundation/Log.h"
#include "render/ResourceCache.h"

namespace {

// Used for easing, for degree-to-radian conversion and for particle angles.
constexpr float kPi = 3.141592f;

// The line type a "tp" name gives; kLineNone for any other name.
int32_t LineType(const std::string& tp) {
    // Built once on the first call and shared by every later lookup.
    static const std::map<std::string, int32_t> names = {
        {"pos_x", kLinePosX},   {"pos_y", kLinePosY},  {"scale_x", kLineScaleX}, {"scale_y", kLineScaleY},
        {"angle", kLineAngle},  {"alpha", kLineAlpha}, {"color_r", kLineRed},    {"color_g", kLineGreen},
        {"color_b", kLineBlue}, {"frame", kLineFrame}, {"grid", kLineGrid},
    };
    const auto found = names.find(tp);
    return found == names.end() ? kLineNone : found->second;
}

// The type a "depend_params" attribute name gives; kLineUnknownParam otherwise.
int32_t DependType(const std::string& param) {
    static const std::map<std::string, int32_t> names = {
        {"blend_mode", kLineBlendMode},
        {"offset_x", kLineOffsetX},
        {"offset_y", kLineOffsetY},
    };
    const auto found = names.find(param);
    if (found != names.end()) return found->second;
    const int32_t type = LineType(param);
    // The three names above are checked first. Of the line names, only "grid" is refused, so
    // "frame" gives kLineFrame but "grid" or an unknown name gives kLineUnknownParam.
    return type == kLineNone || type == kLineGrid ? kLineUnknownParam : type;
}

std::string Text(const tinyxml2::XMLElement& element, const char* attribute) {
    // A missing attribute and an empty one both read as the empty string.
    const char* text = element.Attribute(attribute);
    return text ? text : "";
}

// The eased fraction of a segment by the code of its left keyframe; codes
// other than 1 to 3 (Bezier values are handled by the caller) are linear.
float Ease(int32_t code, float w) {
    // Every code maps 0 to 0 and 1 to 1; they differ in between. At w = 0.5, code 1 gives
    // sin(-kPi/4) + 1 ≈ 0.293 (slow start), code 2 gives sin(kPi/4) ≈ 0.707 (slow end), and code 3
    // gives (sin(0) + 1) / 2 = 0.5 with slow ends on both sides.
    switch (code) {
        case 1:
            return std::sin(w * kPi / 2.0f - kPi / 2.0f) + 1.0f;
        case 2:
            return std::sin(w * kPi / 2.0f);
        case 3:
            return (std::sin(w * kPi - kPi / 2.0f) + 1.0f) / 2.0f;
        default:
            return w;
    }
}

// Equal ends return `a` exactly, with no rounding from the product; otherwise, for a = 2, b = 6
// and e = 0.25, the result is 3.
float Blend(float a, float b, float e) { return a == b ? a : a + (b - a) * e; }

vk_Matrix Rotation(float a) {
    // Only the upper-left two-by-two part is set; the rest stays as a default vk_Matrix has it.
    vk_Matrix r;
    r.m[0][0] = std::cos(a);
    r.m[0][1] = -std::sin(a);
    r.m[1][0] = std::sin(a);
    r.m[1][1] = std::cos(a);
    return r;
}

// (x, y) turned by minus `a`, as the free particle systems' offsets turn.
void RotateBack(float a, float& x, float& y) {
    // A zero angle leaves the point untouched and skips the trigonometry.
    if (a == 0.0f) return;
    const float c = std::cos(-a), s = std::sin(-a);
    const float nx = c * x - s * y, ny = s * x + c * y;
    x = nx;
    y = ny;
}

// The angle of the direction (x, y), in the particle maths' own measure.
float DirectionAngle(float x, float y) {
    // A zero-length direction gives angle 0.
    const float l = std::sqrt(x * x + y * y);
    if (l == 0.0f) return 0.0f;
    // The clamp keeps asin inside its domain when rounding pushes x / l just past ±1. For (1, 0):
    // c = 1 and s = 0, so the first branch's else gives kPi - asin(1) ≈ 1.571.
    const float c = std::clamp(x / l, -1.0f, 1.0f), s = y / l;
    if (c > 0.0f) return s > 0.0f ? std::asin(c) : kPi - std::asin(c);
    // 6.283184 is twice kPi.
    return s < 0.0f ? std::asin(-c) + kPi : 6.283184f - std::asin(-c);
}

template <typename Visit>
void ForSubtree(SAnimObject& object, const Visit& visit) {
    // Pre-order: the node itself, then each child's whole subtree in child order.
    visit(object);
    for (const auto& child : object.children) ForSubtree(*child, visit);
}

template <typename Match>
SAnimObject* FindInTree(const std::vector<std::unique_ptr<SAnimObject>>& roots, const Match& match) {
    // All roots are tested before any descendant, so a matching root wins over a deeper match
    // anywhere. With roots A and B, where A has a child named X and B is itself named X, a search
    // for X returns B.
    for (const auto& root : roots)
        if (match(*root)) return root.get();
    for (const auto& root : roots) {
        SAnimObject* found = nullptr;
        // After the roots, each root's descendants are searched in pre-order, one root's tree
        // after another.
        for (const auto& child : root->children) {
            if (found) break;
            ForSubtree(*child, [&](SAnimObject& o) {
                if (!found && match(o)) found = &o;
            });
        }
        if (found) return found;
    }
    return nullptr;
}

// The first object, each root before its descendants and a whole tree before
// the next root, that matches.
template <typename Match>
SAnimObject* FindDepthFirst(const std::vector<std::unique_ptr<SAnimObject>>& roots, const Match& match) {
    // Walks every node even after a match; only the first match is kept.
    SAnimObject* found = nullptr;
    for (const auto& root : roots)
        ForSubtree(*root, [&](SAnimObject& o) {
            if (!found && match(o)) found = &o;
        });
    return found;
}

// The particle-system stop rule on a subtree.
void StopRule(SAnimObject& object, bool clear, bool rule, bool end) {
    ForSubtree(object, [&](SAnimObject& o) {
        // Systems that keep processing in a loop are never stopped here, and neither is an object
        // without a system.
        if (!o.hasPS || !o.ps || o.is_ps_process_loop) return;
        // When `end` is set and `rule` is not, only objects whose parent runs a non-looping
        // subfunction are stopped.
        if (end && !rule && !(o.parent && o.parent->subfunc && !o.parent->sbfloop)) return;
        o.psRunning = false;
        o.ps->Stop(clear);
    });
}

void StopChildRules(SAnimObject& object, bool clear, bool rule, bool end) {
    // The object itself is left alone; only its children's subtrees go through the rule.
    for (const auto& child : object.children) StopRule(*child, clear, rule, end);
}

}  // namespace

// ---- sub-objects ------------------------------------------------------------------

std::unique_ptr<SAnimObject> SAnimObject::Clone(SAnimObject* newParent) const {
    // A deep copy. Triangles and mesh get fresh allocations, and children are cloned recursively
    // with the copy as their parent. Resource, impl and texture are assigned as they are. Fields
    // not listed, such as boundChild and psRunning, start as a new SAnimObject has them.
    auto copy = std::make_unique<SAnimObject>();
    copy->name = name;
    copy->index = index;
    copy->res = res;
    copy->frame = frame;
    copy->drawoff_x = drawoff_x;
    copy->drawoff_y = drawoff_y;
    copy->pos_x = pos_x;
    copy->pos_y = pos_y;
    copy->pos_z = pos_z;
    copy->blendmode = blendmode;
    copy->anim_tag = anim_tag;
    copy->subfunc = subfunc;
    copy->sbfloop = sbfloop;
    copy->dependParams = dependParams;
    copy->hasPS = hasPS;
    copy->is_particle_free = is_particle_free;
    copy->is_ps_process_loop = is_ps_process_loop;
    copy->ps_fr_index = ps_fr_index;
    copy->parent = newParent;
    if (triangles) copy->triangles = std::make_unique<vk_IndexList>(*triangles);
    copy->resource = resource;
    copy->impl = impl;
    // What the copy's own particle system is read from: the functions' "ps"
    // elements of an XML file, or the saved stream of a binary one.
    copy->psElements = psElements;
    copy->psBinary = psBinary;
    copy->texture = texture;
    copy->state = state;
    if (mesh) copy->mesh = std::make_unique<std::vector<SVertex>>(*mesh);
    // Runs after the resource, psElements and psBinary have been set, since the new system is read
    // from them. Every copy then gets a particle system of its own.
    if (hasPS) copy->BuildParticleSystem();
    for (const auto& child : children) copy->children.push_back(child->Clone(copy.get()));
    return copy;
}

// A reader over `stream` that a document can start on: the document takes its
// first byte as the header, so one is put in front.
static void AssignStream(vk_BinaryReader& reader, const std::string& stream) {
    // One byte of value 1 is put in front of the stream.
    reader.Assign(std::string(1, '\x01') + stream);
}

void SAnimObject::BuildParticleSystem() {
    // Replaces any earlier system. The binary stream is read first, then every stored XML element,
    // so XML emitters are added on top.
    ps = std::make_unique<vk_PartSysImpl_Rnd>();
    ps->managed = true;
    if (resource) ps->SetSharedResources(resource->resources.get());
    if (!psBinary.empty()) {
        vk_BinaryReader reader;
        AssignStream(reader, psBinary);
        vk_BinaryDocument document(reader);
        ps->LoadBinary(document);
    }
    for (const std::string& text : psElements) {
        tinyxml2::XMLDocument document;
        // An element whose text fails to parse is skipped; the others still load.
        if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) continue;
        if (const tinyxml2::XMLElement* element = document.FirstChildElement()) ps->LoadXml(*element);
    }
}

// ---- the binary records -------------------------------------------------------------
//
// Each record reads its fields raw and hands what it made to the record that
// contains it when it is complete: objects to their parent or the resource,
// keyframes to their line, lines to their function object, and so on.

namespace {

// What a file's keyframe value means for the line: angles are stored in
// degrees, alpha and colours in 0 to 255.
float ConvertValue(int32_t lineType, float value) {
    // For example, 90 becomes kPi / 2 ≈ 1.571, an alpha of 255 becomes 1.0 and one of 128 about
    // 0.502.
    if (lineType == kLineAngle) return value * kPi / 180.0f;
    if (lineType >= kLineAlpha && lineType <= kLineBlue) return value / 255.0f;
    return value;
}

class DSVertex : public vk_DataSerializationObjectImpl<DSVertex> {
public:
    DSVertex() {
        // The field table belongs to the class, so only the first instance registers; later ones
        // return here.
        if (!ClassTableEmpty()) return;
        RegisterField(1, vk_FieldType::F32, &DSVertex::x);
        RegisterField(2, vk_FieldType::F32, &DSVertex::y);
        RegisterField(3, vk_FieldType::F32, &DSVertex::tu);
        RegisterField(4, vk_FieldType::F32, &DSVertex::tv);
    }
    float x = 0.0f, y = 0.0f, tu = 0.0f, tv = 0.0f;
};

class DSTriangle : public vk_DataSerializationObjectImpl<DSTriangle> {
public:
    DSTriangle() {
        if (!ClassTableEmpty()) return;
        // Three corner indices into the frame vertices of a grid line.
        RegisterField(1, vk_FieldType::U16, &DSTriangle::v0);
        RegisterField(2, vk_FieldType::U16, &DSTriangle::v1);
        RegisterField(3, vk_FieldType::U16, &DSTriangle::v2);
    }
    uint16_t v0 = 0, v1 = 0, v2 = 0;
};

class DSFrame : public vk_DataSerializationObjectImpl<DSFrame> {
public:
    explicit DSFrame(int32_t type = kLineNone) : lineType(type) {
        // Scale, alpha and colour keyframes default to 1 and the others to 0, so a keyframe with
        // no value field is neutral for its line. This runs before the early return, so it holds
        // for every instance.
        const bool one = type == kLineScaleX || type == kLineScaleY || (type >= kLineAlpha && type <= kLineBlue);
        v = one ? 1.0f : 0.0f;
        if (!ClassTableEmpty()) return;
        // The converter takes the frame itself, so each keyframe converts by its own lineType even
        // though the table is registered only once.
        const Converter convert = [](DSFrame& frame, float value) { return ConvertValue(frame.lineType, value); };
        RegisterField(1, vk_FieldType::F32, &DSFrame::t);
        RegisterConvertedField(2, vk_FieldType::F32, &DSFrame::v, convert);
        RegisterField(3, vk_FieldType::U8, &DSFrame::i);
        RegisterField(4, vk_FieldType::F32, &DSFrame::bm_t);
        RegisterConvertedField(5, vk_FieldType::F32, &DSFrame::bm_v, convert);
        RegisterField(6, vk_FieldType::F32, &DSFrame::fm_t);
        RegisterConvertedField(7, vk_FieldType::F32, &DSFrame::fm_v, convert);
        // Each vertex record is made and owned by the frame while it loads.
        RegisterListField(8, vk_FieldType::List16, [](DSFrame& frame) -> vk_DataSerializationObject* {
            return frame.vertexRecords.emplace_back(std::make_unique<DSVertex>()).get();
        });
        // Ids 9 to 17 carry the same three values in other widths. Each goes through the same
        // conversion, so a U8 angle of 45 still becomes kPi / 4.
        RegisterConvertedField(9, vk_FieldType::U8, &DSFrame::v, convert);
        RegisterConvertedField(10, vk_FieldType::S16, &DSFrame::v, convert);
        RegisterConvertedField(11, vk_FieldType::U8, &DSFrame::v, convert);
        RegisterConvertedField(12, vk_FieldType::S16, &DSFrame::bm_v, convert);
        RegisterConvertedField(13, vk_FieldType::S16, &DSFrame::bm_v, convert);
        RegisterConvertedField(14, vk_FieldType::F32, &DSFrame::bm_v, convert);
        RegisterConvertedField(15, vk_FieldType::S16, &DSFrame::fm_v, convert);
        RegisterConvertedField(16, vk_FieldType::S16, &DSFrame::fm_v, convert);
        RegisterConvertedField(17, vk_FieldType::F32, &DSFrame::fm_v, convert);
        RegisterField(18, vk_FieldType::String, &DSFrame::tag);
    }

    SFrame Make() const {
        // Vertices get depth 0.
        SFrame frame;
        frame.t = t;
        frame.v = v;
        frame.fm_t = fm_t;
        frame.fm_v = fm_v;
        frame.bm_t = bm_t;
        frame.bm_v = bm_v;
        frame.i = i;
        frame.tag = tag;
        for (const auto& vertex : vertexRecords)
            frame.vertices.push_back({vertex->x, vertex->y, 0.0f, vertex->tu, vertex->tv});
        return frame;
    }

    int32_t lineType;
    float t = 0.0f, v = 0.0f, fm_t = 0.0f, fm_v = 0.0f, bm_t = 0.0f, bm_v = 0.0f;
    uint8_t i = 0;
    std::string tag;
    std::vector<std::unique_ptr<DSVertex>> vertexRecords;
};

class DSAnimLine : public vk_DataSerializationObjectImpl<DSAnimLine> {
public:
    DSAnimLine() {
        if (!ClassTableEmpty()) return;
        RegisterField(1, vk_FieldType::U8, &DSAnimLine::type);
        RegisterField(2, vk_FieldType::U8, &DSAnimLine::loop);
        RegisterField(3, vk_FieldType::U16, &DSAnimLine::loop_frame);
        // Each keyframe is made for the line's type, read before it.
        RegisterListField(4, vk_FieldType::List16, [](DSAnimLine& line) -> vk_DataSerializationObject* {
            // The record is owned by frameRecords until Make copies it out.
            return line.frameRecords.emplace_back(std::make_unique<DSFrame>(line.type)).get();
        });
        // Read only into the records; the owning resource later turns them into the object's
        // triangle list.
        RegisterListField(5, vk_FieldType::List16, &DSAnimLine::triangleRecords);
    }

    SAnimLine Make() const {
        // Keyframes keep the file's order; the search in Evaluate expects their times to rise.
        SAnimLine line;
        line.type = type;
        line.loop = loop != 0;
        line.loop_frame = loop_frame;
        for (const auto& frame : frameRecords) line.frames.push_back(frame->Make());
        // As in the XML form: a loop frame beyond the keyframes is the first.
        if (line.loop_frame >= static_cast<int32_t>(line.frames.size())) line.loop_frame = 0;
        return line;
    }

    uint8_t type = kLineNone;
    uint8_t loop = 0;
    uint16_t loop_frame = 0;
    std::vector<std::unique_ptr<DSFrame>> frameRecords;
    std::vector<std::unique_ptr<DSTriangle>> triangleRecords;
};

class DSAnimFunctionObject : public vk_DataSerializationObjectImpl<DSAnimFunctionObject> {
public:
    DSAnimFunctionObject() {
        if (!ClassTableEmpty()) return;
        // The index of the object in the object tree that these lines animate.
        RegisterField(1, vk_FieldType::U16, &DSAnimFunctionObject::index);
        RegisterListField(2, vk_FieldType::List8, &DSAnimFunctionObject::lineRecords);
    }
    uint16_t index = 65535;
    std::vector<std::unique_ptr<DSAnimLine>> lineRecords;
};

class DSFunction : public vk_DataSerializationObjectImpl<DSFunction> {
public:
    DSFunction() {
        if (!ClassTableEmpty()) return;
        // The name Play looks functions up by.
        RegisterField(1, vk_FieldType::String, &DSFunction::name);
        RegisterField(2, vk_FieldType::U8, &DSFunction::loop);
        RegisterListField(3, vk_FieldType::List16, &DSFunction::objectRecords);
    }
    std::string name;
    uint8_t loop = 0;
    std::vector<std::unique_ptr<DSAnimFunctionObject>> objectRecords;
};

class DSDependendParam : public vk_DataSerializationObjectImpl<DSDependendParam> {
public:
    DSDependendParam() {
        if (!ClassTableEmpty()) return;
        // A line-type id as DependType gives; a nonzero value reads as true.
        RegisterField(1, vk_FieldType::U8, &DSDependendParam::type);
        RegisterField(2, vk_FieldType::U8, &DSDependendParam::value);
    }
    uint8_t type = kLineUnknownParam;
    uint8_t value = 0;
};

// A stream of its own: byte ids with values only where the id has one.
class DSParticleSystemData : public vk_DataSerializationObjectImpl<DSParticleSystemData> {
public:
    explicit DSParticleSystemData(vk_ComplexAnimRes* owner = nullptr) : resource(owner) {}

    int32_t CustomLoad(vk_BinaryDocument& document) override {
        // Reads ids until a zero id or the end of the stream. Ids 1 to 3 and 11 carry values, and
        // any other id is taken to have none. Returns 2 when a value cannot be read or the system
        // fails to load, and 1 otherwise.
        vk_BinaryReader& reader = document.GetReader();
        uint8_t id = 0;
        while (reader.ReadU8(id) && id != 0) {
            uint8_t flag = 0;
            switch (id) {
                case 1:
                    if (!reader.ReadU16(ps_fr_index)) return 2;
                    break;
                case 2:
                    if (!reader.ReadU8(flag)) return 2;
                    // Only a byte of exactly 1 sets the flag.
                    is_particle_free = flag == 1;
                    break;
                case 3:
                    if (!reader.ReadU8(flag)) return 2;
                    is_ps_process_loop = flag == 1;
                    break;
                case 11: {
                    ps = std::make_unique<vk_PartSysImpl_Rnd>();
                    ps->managed = true;
                    if (resource) ps->SetSharedResources(resource->resources.get());
                    // The position before the system loads, so the bytes it consumed can be copied
                    // afterwards.
                    const int32_t from = reader.GetPosition();
                    if (!ps->LoadBinary(document)) return 2;
                    // Kept so that every copy of the object reads a system of its own.
                    const auto& bytes = reader.GetBytes();
                    // BuildParticleSystem later reads these bytes back through AssignStream, which
                    // puts the header byte in front again.
                    stream.assign(bytes.begin() + from, bytes.begin() + reader.GetPosition());
                    break;
                }
                default:
                    break;  // ids without a value
            }
        }
        return 1;
    }

    vk_ComplexAnimRes* resource;
    uint16_t ps_fr_index = 0;
    bool is_particle_free = false;
    bool is_ps_process_loop = false;
    std::unique_ptr<vk_PartSysImpl_Rnd> ps;
    std::string stream;
};

class DSAnimObject : public vk_DataSerializationObjectImpl<DSAnimObject> {
public:
    explicit DSAnimObject(vk_ComplexAnimRes* owner = nullptr) : resource(owner) {
        // `made` is already built by its member initializer here, since members are set up before
        // the constructor body runs.
        made->resource = owner;
        if (!ClassTableEmpty()) return;
        RegisterField(1, vk_FieldType::U16, &DSAnimObject::index);
        RegisterField(2, vk_FieldType::F32, &DSAnimObject::drawoff_x);
        RegisterField(3, vk_FieldType::F32, &DSAnimObject::drawoff_y);
        RegisterField(4, vk_FieldType::U8, &DSAnimObject::blendmode);
        RegisterField(5, vk_FieldType::F32, &DSAnimObject::pos_x);
        RegisterField(6, vk_FieldType::F32, &DSAnimObject::pos_y);
        RegisterField(7, vk_FieldType::F32, &DSAnimObject::pos_z);
        RegisterField(8, vk_FieldType::String, &DSAnimObject::anim_tag);
        RegisterField(9, vk_FieldType::U16, &DSAnimObject::res);
        RegisterField(10, vk_FieldType::U16, &DSAnimObject::frame);
        RegisterField(11, vk_FieldType::U8, &DSAnimObject::subfunc);
        RegisterField(12, vk_FieldType::U8, &DSAnimObject::sbfloop);
        RegisterListField(13, vk_FieldType::List8, &DSAnimObject::dependRecords);
        // The factory passes the owning resource on, so the system can share that resource's
        // pictures.
        RegisterObjectField(14, &DSAnimObject::psData,
                            ObjectFactory<DSParticleSystemData>([](vk_BinaryDocument&, DSAnimObject& object) {
                                return std::make_unique<DSParticleSystemData>(object.resource);
                            }));
        RegisterListField(15, vk_FieldType::List16, [](DSAnimObject& object) -> vk_DataSerializationObject* {
            // Children are made with the same resource, so names resolve through the same table at
            // every depth.
            return object.childRecords.emplace_back(std::make_unique<DSAnimObject>(object.resource)).get();
        });
    }

    void ElementLoaded(uint8_t id, vk_DataSerializationObject& element) override {
        // Only finished child objects are handled; other elements need nothing here.
        if (id != 15) return;
        auto* child = dynamic_cast<DSAnimObject*>(&element);
        if (!child || !child->made) return;
        // The child's tree is moved under this object, and its record is dropped at once, so
        // loaded children cost nothing more.
        child->made->parent = made.get();
        made->children.push_back(std::move(child->made));
        std::erase_if(childRecords, [&](const auto& record) { return record.get() == child; });
    }

    void EndLoad() override {
        SAnimObject& o = *made;
        o.index = index;
        o.drawoff_x = drawoff_x;
        o.drawoff_y = drawoff_y;
        o.blendmode = blendmode;
        o.pos_x = pos_x;
        o.pos_y = pos_y;
        o.pos_z = pos_z;
        o.anim_tag = anim_tag;
        // The file stores an index into the shared resources. Without a resource or its table the
        // name stays empty, and LoadTextures then loads nothing for the object.
        o.res = resource && resource->resources ? resource->resources->GetName(res) : std::string();
        o.frame = frame;
        o.subfunc = subfunc != 0;
        o.sbfloop = sbfloop != 0;
        for (const auto& param : dependRecords) o.dependParams.push_back({param->type, param->value != 0});
        if (psData) {
            o.hasPS = true;
            o.ps = std::move(psData->ps);
            // A particle block without id 11 still yields a managed, empty system, so any object
            // with hasPS here also has a ps.
            if (!o.ps) {
                o.ps = std::make_unique<vk_PartSysImpl_Rnd>();
                o.ps->managed = true;
            }
            o.psBinary = std::move(psData->stream);
            o.ps_fr_index = psData->ps_fr_index;
            o.is_particle_free = psData->is_particle_free;
            o.is_ps_process_loop = psData->is_ps_process_loop;
            psData.reset();
        }
        // The depend records are no longer needed once copied.
        dependRecords.clear();
    }

    vk_ComplexAnimRes* resource;
    std::unique_ptr<SAnimObject> made = std::make_unique<SAnimObject>();
    uint16_t index = 0;
    float drawoff_x = 0.0f, drawoff_y = 0.0f, pos_x = 0.0f, pos_y = 0.0f, pos_z = 0.0f;
    uint8_t blendmode = 0;
    std::string anim_tag;
    uint16_t res = 0;
    uint16_t frame = 0;
    uint8_t subfunc = 0;
    uint8_t sbfloop = 0;
    std::vector<std::unique_ptr<DSDependendParam>> dependRecords;
    std::unique_ptr<DSParticleSystemData> psData;
    std::vector<std::unique_ptr<DSAnimObject>> childRecords;
};

}  // namespace

vk_ComplexAnimRes::vk_ComplexAnimRes() {
    // Id 2 is the calculation type, id 3 the shared resources, id 4 the root objects and id 5 the
    // functions. Records of both lists are owned by `records` until ElementLoaded turns them into
    // objects or functions.
    if (!ClassTableEmpty()) return;
    RegisterField(2, vk_FieldType::U8, &vk_ComplexAnimRes::calcTypeRead);
    RegisterObjectField(3, &vk_ComplexAnimRes::resources);
    RegisterListField(4, vk_FieldType::List16, [](vk_ComplexAnimRes& res) -> vk_DataSerializationObject* {
        return res.records.emplace_back(std::make_unique<DSAnimObject>(&res)).get();
    });
    RegisterListField(5, vk_FieldType::List16, [](vk_ComplexAnimRes& res) -> vk_DataSerializationObject* {
        return res.records.emplace_back(std::make_unique<DSFunction>()).get();
    });
}

void vk_ComplexAnimRes::ElementLoaded(uint8_t id, vk_DataSerializationObject& element) {
    // A root object's finished tree moves into `objects`.
    if (auto* object = dynamic_cast<DSAnimObject*>(&element); object && id == 4 && object->made) {
        objects.push_back(std::move(object->made));
    } else if (auto* record = dynamic_cast<DSFunction*>(&element); record && id == 5) {
        auto function = std::make_unique<SFunction>();
        function->name = record->name;
        function->loop = record->loop != 0;
        for (const auto& objectRecord : record->objectRecords) {
            // Function objects for an index no object carries have nothing to move.
            SAnimObject* target = FindByIndex(objectRecord->index);
            // Function object records are matched against objects already loaded, so functions
            // read before their objects keep none of them.
            if (!target) continue;
            // Records with the same index share one entry, and their lines are appended to it.
            SAnimFunctionObject& functionObject = function->objects[objectRecord->index];
            functionObject.index = objectRecord->index;
            for (const auto& lineRecord : objectRecord->lineRecords) {
                SAnimLine& line = functionObject.lines.emplace_back(lineRecord->Make());
                for (SFrame& frame : line.frames) {
                    // The function ends at its latest keyframe over all lines: lines ending at 1.5
                    // and 2.0 give a length of 2.0.
                    function->length = std::max(function->length, frame.t);
                    if (frame.tag.empty()) continue;
                    // The file's value is kept as the tag's value until a property replaces it.
                    frame.tagValue = frame.v;
                    NoteTag(frame.tag);
                }
                if (line.type != kLineGrid) continue;
                auto triangles = std::make_unique<vk_IndexList>();
                for (const auto& triangle : lineRecord->triangleRecords)
                    for (uint16_t corner : {triangle->v0, triangle->v1, triangle->v2}) triangles->AddIndex(corner);
                // Triangles live on the shared object, not in the function, so the last grid line
                // read for an object decides them for every function.
                target->triangles = std::move(triangles);
            }
        }
        const std::string functionName = function->name;
        // A later function of the same name replaces an earlier one.
        functions[functionName] = std::move(function);
    }
    // The finished record is dropped, whatever its kind and whether it was used.
    std::erase_if(records, [&](const auto& record) { return record.get() == &element; });
}

void vk_ComplexAnimRes::EndLoad() {
    // Any nonzero byte turns the calculation type on.
    calcType = calcTypeRead != 0;
    // Records the stream left unfinished are freed here.
    records.clear();
}

// ---- the parsed file -----------------------------------------------------------------

void vk_ComplexAnimRes::ReadXml(const tinyxml2::XMLDocument& document, const std::string& resourceName) {
    name = resourceName;
    const tinyxml2::XMLElement* root = document.FirstChildElement("animation");
    // Without an "animation" root the resource stays empty, with only its name set.
    if (!root) return;
    // Only a value of 1 turns the calculation type on; any other value, or none, leaves it off.
    calcType = vk_XmlInt(*root, "calc_type") == 1;
    // A missing "objs" or "funcs" element reads as an empty list.
    int32_t nextIndex = 0;
    if (const tinyxml2::XMLElement* objs = root->FirstChildElement("objs"))
        for (const tinyxml2::XMLElement* obj = objs->FirstChildElement("obj"); obj;
             obj = obj->NextSiblingElement("obj"))
            ReadObject(*obj, nullptr, nextIndex);
    if (const tinyxml2::XMLElement* funcs = root->FirstChildElement("funcs"))
        for (const tinyxml2::XMLElement* func = funcs->FirstChildElement("func"); func;
             func = func->NextSiblingElement("func"))
            ReadFunction(*func, resourceName);
}

void vk_ComplexAnimRes::ReadObject(const tinyxml2::XMLElement& element, SAnimObject* parent, int32_t& nextIndex) {
    auto made = std::make_unique<SAnimObject>();
    SAnimObject& object = *made;
    object.name = Text(element, "name");
    object.index = nextIndex++;
    object.res = Text(element, "res");
    // Read as a float and cut toward zero, so "2.7" gives frame 2.
    object.frame = static_cast<int32_t>(vk_XmlFloat(element, "frame"));
    object.drawoff_x = vk_XmlFloat(element, "drawoff_x");
    object.drawoff_y = vk_XmlFloat(element, "drawoff_y");
    object.pos_x = vk_XmlFloat(element, "pos_x");
    object.pos_y = vk_XmlFloat(element, "pos_y");
    object.pos_z = vk_XmlFloat(element, "pos_z");
    object.blendmode = vk_XmlInt(element, "blendmode");
    object.anim_tag = Text(element, "anim_tag");
    object.subfunc = vk_XmlInt(element, "subfunc") == 1;
    // A looping subfunction counts only on an object that runs a subfunction.
    object.sbfloop = object.subfunc && vk_XmlInt(element, "sbfloop") == 1;
    object.parent = parent;
    object.resource = this;
    // The implementation that parsed the file; the clones that other implementations make point at
    // their own implementation instead.
    object.impl = owner;
    if (const tinyxml2::XMLElement* depend = element.FirstChildElement("depend_params"))
        for (const tinyxml2::XMLAttribute* attribute = depend->FirstAttribute(); attribute;
             attribute = attribute->Next())
            object.dependParams.push_back({DependType(attribute->Name()), vk_Atoi(attribute->Value()) == 1});
    if (const tinyxml2::XMLElement* ps = element.FirstChildElement("ps")) {
        object.hasPS = true;
        object.is_particle_free = vk_XmlInt(*ps, "is_particle_free") == 1;
        object.is_ps_process_loop = vk_XmlInt(*ps, "is_ps_process_loop") == 1;
        // Built at once, from empty XML and binary sources; ReadFunction later loads each
        // function's emitters into it and also keeps them for clones.
        object.BuildParticleSystem();
    }
    for (const tinyxml2::XMLElement* child = element.FirstChildElement("obj"); child;
         child = child->NextSiblingElement("obj"))
        ReadObject(*child, &object, nextIndex);
    // The object is placed only after all its children are read; the unique_ptr keeps its address
    // steady for the children's parent pointers.
    if (parent)
        parent->children.push_back(std::move(made));
    else
        objects.push_back(std::move(made));
}

void vk_ComplexAnimRes::ReadFunction(const tinyxml2::XMLElement& element, const std::string& resourceName) {
    auto function = std::make_unique<SFunction>();
    function->name = Text(element, "name");
    function->loop = vk_XmlInt(element, "loop") == 1;
    for (const tinyxml2::XMLElement* obj = element.FirstChildElement("obj"); obj;
         obj = obj->NextSiblingElement("obj")) {
        const std::string objectName = Text(*obj, "name");
        // Found by name, with roots checked before deeper objects; a duplicated name resolves to
        // the first match.
        SAnimObject* object = FindByName(objectName);
        if (!object) {
            LogMessage("Warning: the function '%s' of %s animates the object '%s', which is not there.",
                       function->name.c_str(), resourceName.c_str(), objectName.c_str());
            continue;
        }
        // Keyed by the object's index, so two "obj" elements naming the same object share one
        // entry.
        SAnimFunctionObject& functionObject = function->objects[object->index];
        functionObject.index = object->index;
        if (const tinyxml2::XMLElement* ps = obj->FirstChildElement("ps")) {
            // Only an object that carries a particle system takes emitters.
            if (object->hasPS) {
                // Each function with a ps element overwrites this, so the last one read decides.
                object->ps_fr_index = vk_XmlInt(*ps, "ps_fr_index");
                // A compact printer; the text kept is what BuildParticleSystem parses again for
                // every clone.
                tinyxml2::XMLPrinter printer(nullptr, true);
                ps->Accept(&printer);
                object->psElements.emplace_back(printer.CStr());
                if (object->ps) object->ps->LoadXml(*ps);
            }
        }
        for (const tinyxml2::XMLElement* anim = obj->FirstChildElement("anim"); anim;
             anim = anim->NextSiblingElement("anim")) {
            SAnimLine& line = functionObject.lines.emplace_back();
            ReadLine(*anim, line, *object, resourceName);
            // The function's length grows to the latest keyframe time it sees.
            for (const SFrame& frame : line.frames) function->length = std::max(function->length, frame.t);
        }
    }
    // A later function of the same name replaces an earlier one.
    const std::string functionName = function->name;
    functions[functionName] = std::move(function);
}

void vk_ComplexAnimRes::ReadLine(const tinyxml2::XMLElement& element, SAnimLine& line, SAnimObject& object,
                                 const std::string& resourceName) {
    // A line of an unknown property is still kept, with type kLineNone; Evaluate then writes none
    // of its values but still marks the object changed.
    const std::string tp = Text(element, "tp");
    line.type = LineType(tp);
    if (line.type == kLineNone)
        LogMessage("Warning: the animation %s has a line of the unknown property '%s'.", resourceName.c_str(),
                   tp.c_str());
    line.loop = vk_XmlInt(element, "loop") == 1;
    line.loop_frame = vk_XmlInt(element, "loop_frame");
    // Only grid lines read triangles, and a later grid line of the same object replaces them.
    if (line.type == kLineGrid)
        if (const tinyxml2::XMLElement* triangles = element.FirstChildElement("triangles")) {
            auto list = std::make_unique<vk_IndexList>();
            for (const tinyxml2::XMLElement* tr = triangles->FirstChildElement("tr"); tr;
                 tr = tr->NextSiblingElement("tr"))
                for (const char* corner : {"v0", "v1", "v2"})
                    list->AddIndex(static_cast<uint16_t>(vk_XmlInt(*tr, corner)));
            object.triangles = std::move(list);
        }
    for (const tinyxml2::XMLElement* fr = element.FirstChildElement("fr"); fr; fr = fr->NextSiblingElement("fr")) {
        SFrame& frame = line.frames.emplace_back();
        frame.t = vk_XmlFloat(*fr, "t");
        frame.v = vk_XmlFloat(*fr, "v");
        frame.i = vk_XmlInt(*fr, "i");
        // Missing control points fall back to the keyframe itself: t = 1, v = 5 without fm_t and
        // fm_v gives fm_t = 1, fm_v = 5.
        frame.fm_t = vk_XmlFloat(*fr, "fm_t", frame.t);
        frame.fm_v = vk_XmlFloat(*fr, "fm_v", frame.v);
        frame.bm_t = vk_XmlFloat(*fr, "bm_t", frame.t);
        frame.bm_v = vk_XmlFloat(*fr, "bm_v", frame.v);
        frame.tag = Text(*fr, "tag");
        if (!frame.tag.empty()) {
            frame.tagValue = frame.v;
            NoteTag(frame.tag);
        }
        // Only grid keyframes carry vertices; the depth of each is 0.
        if (line.type == kLineGrid)
            if (const tinyxml2::XMLElement* vertexs = fr->FirstChildElement("vertexs"))
                for (const tinyxml2::XMLElement* v = vertexs->FirstChildElement("v"); v; v = v->NextSiblingElement("v"))
                    frame.vertices.push_back({vk_XmlFloat(*v, "x"), vk_XmlFloat(*v, "y"), 0.0f, vk_XmlFloat(*v, "tu"),
                                              vk_XmlFloat(*v, "tv")});
    }
    // An out-of-range loop frame falls back to the first: with three keyframes, a loop_frame of 3
    // or -1 becomes 0.
    if (line.loop_frame < 0 || line.loop_frame >= static_cast<int32_t>(line.frames.size())) line.loop_frame = 0;
}

void vk_ComplexAnimRes::NoteTag(const std::string& tag) {
    // Keeps first-seen order without duplicates; SetProperties and GetProperties go through tags
    // in this order.
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
}

SAnimObject* vk_ComplexAnimRes::FindByIndex(int32_t index) const {
    // Roots are checked before any nested object, as in FindInTree.
    return FindInTree(objects, [&](const SAnimObject& o) { return o.index == index; });
}

SAnimObject* vk_ComplexAnimRes::FindByName(const std::string& objectName) const {
    return FindInTree(objects, [&](const SAnimObject& o) { return o.name == objectName; });
}

// ---- loading and textures ---------------------------------------------------------

vk_AnimImpl_Complex::~vk_AnimImpl_Complex() {
    // Clones and the raw pointers in byIndex go first. Their particle systems were given the
    // shared resource's pictures, so they are released before this implementation lets go of the
    // resource.
    current.reset();
    instances.clear();
    byIndex.clear();
    boundChildren.clear();
    tagValues.clear();
    resource.reset();
}

void vk_AnimImpl_Complex::LoadXml(const tinyxml2::XMLDocument& document) {
    const std::string resourceName = owner ? owner->GetRes() : std::string();
    // Every animation object with the same resource name gets the same key, so a second flame
    // reuses the first one's parse and ignores its own document.
    const std::string key = resourceName + vk_Animation::cacheSuffix;
    vk_ResourceCache* cache = GetResourceCache();
    if (std::shared_ptr<vk_Resource> cached = cache ? cache->FindCached(key) : nullptr) {
        SetResource(cached);
        return;
    }
    auto made = std::make_unique<vk_ComplexAnimRes>();
    made->owner = this;
    // ".xml" is added only to the name used in warnings and in the resource's name.
    made->ReadXml(document, resourceName + ".xml");
    // Without a cache the parse is owned by this implementation alone.
    SetResource(cache ? cache->Register(key, std::move(made)) : std::shared_ptr<vk_ComplexAnimRes>(std::move(made)));
}

bool vk_AnimImpl_Complex::LoadBinary(vk_BinaryReader& reader) {
    // Uses the same key as LoadXml, so a file parsed in either form serves the other.
    const std::string resourceName = owner ? owner->GetRes() : std::string();
    const std::string key = resourceName + vk_Animation::cacheSuffix;
    vk_ResourceCache* cache = GetResourceCache();
    if (std::shared_ptr<vk_Resource> cached = cache ? cache->FindCached(key) : nullptr) {
        SetResource(cached);
        return true;
    }
    // The document gets the rest of the file on a reader of its own.
    const std::vector<uint8_t>& bytes = reader.GetBytes();
    // The rest of the file is copied from the clamped position: with length 100 and position 10,
    // 90 bytes follow the header byte.
    const int32_t from = std::clamp(reader.GetPosition(), 0, reader.GetLength());
    vk_BinaryReader rest;
    AssignStream(rest, std::string(bytes.begin() + from, bytes.begin() + reader.GetLength()));
    vk_BinaryDocument document(rest);
    auto made = std::make_unique<vk_ComplexAnimRes>();
    made->owner = this;
    made->name = resourceName + ".anm";
    // On failure nothing is cached and the current resource stays as it was.
    if (!document.Deserialize(*made)) return false;
    SetResource(cache ? cache->Register(key, std::move(made)) : std::shared_ptr<vk_ComplexAnimRes>(std::move(made)));
    return true;
}

void vk_AnimImpl_Complex::SetResource(std::shared_ptr<vk_Resource> shared) {
    // A resource of another kind gives a null resource, calcType off and no functions, so
    // AnimFuncChanged then builds nothing.
    resource = std::dynamic_pointer_cast<vk_ComplexAnimRes>(shared);
    calcType = resource && resource->calcType;
    functions = resource ? &resource->functions : nullptr;
}

void vk_AnimImpl_Complex::LoadTextures(SAnimObject& object, const std::string& folder) {
    if (!object.res.empty()) {
        vk_ResourceCache* cache = GetResourceCache();
        vk_FileManager* files = GetFileManager();
        // For folder "anims/fire/" and res "flame", a frame texture is taken when
        // "anims/fire/flame.xml" exists, and otherwise a plain texture named by the path.
        const std::string path = folder + object.res;
        object.texture.reset();
        if (cache && files && files->Exists(path + ".xml") == vk_FileStatus::Ok)
            object.texture = cache->GetFrameTexture(path);
        if (cache && !object.texture) object.texture = cache->GetTexture(path);
    }
    if (object.hasPS && object.ps) {
        // The system looks for its pictures in the same folder as the objects.
        object.ps->folder = folder;
        object.ps->OnActivate();
    }
    // Every descendant is loaded with the same folder.
    for (const auto& child : object.children) LoadTextures(*child, folder);
}

void vk_AnimImpl_Complex::ReleaseTextures(SAnimObject& object) {
    // Releases the object's hold on its texture and deactivates its system, through the whole
    // subtree.
    object.texture.reset();
    if (object.hasPS && object.ps) object.ps->OnDeactivate();
    for (const auto& child : object.children) ReleaseTextures(*child);
}

void vk_AnimImpl_Complex::OnActivate() {
    // Remembered so that clones made later by AnimFuncChanged load their textures at once.
    activated = true;
    const std::string folder = vk_AnimationFolder(owner ? owner->GetRes() : std::string());
    // Clones are loaded for this implementation alone, since each has its own texture and particle
    // system.
    if (current)
        for (const auto& instance : instances) LoadTextures(*instance, folder);
    if (!resource) return;
    // The shared objects are loaded only by the first implementation to activate; later ones only
    // count. Three flames give counts 1, 2 and 3.
    if (resource->activeCount > 0) {
        ++resource->activeCount;
        return;
    }
    for (const auto& object : resource->objects) LoadTextures(*object, folder);
    resource->activeCount = 1;
}

void vk_AnimImpl_Complex::OnDeactivate() {
    activated = false;
    if (current)
        for (const auto& instance : instances) ReleaseTextures(*instance);
    if (!resource) return;
    // Symmetric to OnActivate: from 3 the count falls to 2 and then 1, and only the last
    // deactivation releases the shared objects.
    if (resource->activeCount > 1) {
        --resource->activeCount;
        return;
    }
    for (const auto& object : resource->objects) ReleaseTextures(*object);
    --resource->activeCount;
}

// ---- binding and function selection ------------------------------------------------

SAnimObject* vk_AnimImpl_Complex::FindInstance(int32_t index) const {
    // Null for an index that no current clone or its descendants carries.
    const auto found = byIndex.find(index);
    return found == byIndex.end() ? nullptr : found->second;
}

bool vk_AnimImpl_Complex::BindChild(const std::string& childName, vk_Object* child) {
    // Kept by name even when no clone matches yet, so instances built later can pick the child up.
    boundChildren[childName] = child;
    // Of the current clones, only the first object, in depth-first order, whose anim_tag equals
    // the name takes the child.
    if (SAnimObject* object = FindDepthFirst(instances, [&](const SAnimObject& o) { return o.anim_tag == childName; }))
        object->boundChild = child;
    // Always true, so the owner leaves drawing and input of every named child to this
    // implementation.
    return true;
}

void vk_AnimImpl_Complex::UnbindChild(const std::string& childName) {
    // Only the first match is cleared, mirroring BindChild.
    boundChildren.erase(childName);
    if (SAnimObject* object = FindDepthFirst(instances, [&](const SAnimObject& o) { return o.anim_tag == childName; }))
        object->boundChild = nullptr;
}

void vk_AnimImpl_Complex::ForgetChild(vk_Object* child) {
    // Removes every name the child is bound under and every clone pointer to it, so nothing
    // dangles after the child leaves.
    std::erase_if(boundChildren, [&](const auto& entry) { return entry.second == child; });
    for (const auto& instance : instances)
        ForSubtree(*instance, [&](SAnimObject& o) {
            if (o.boundChild == child) o.boundChild = nullptr;
        });
}

void vk_AnimImpl_Complex::AnimFuncChanged(const std::string& oldName, const std::string& newName) {
    // A new function name throws the old clones away; replaying the same name keeps them and
    // returns below.
    if (oldName != newName) {
        current.reset();
        instances.clear();
        byIndex.clear();
    }
    if (current || !functions || !resource) return;
    // Nothing is built when the function name is unknown, leaving current null, which turns
    // Process, Evaluate and Draw into no-ops.
    const auto found = functions->find(animfunc);
    if (found == functions->end()) return;
    // A copy of its own: tag values and line offsets change it without touching the shared
    // resource or other implementations.
    current = std::make_unique<SFunction>(*found->second);
    // Tag values set earlier are put back into the fresh copy.
    for (const auto& [tag, value] : tagValues) ApplyTag(tag, value);

    for (const auto& entry : current->objects) {
        const int32_t index = entry.first;
        // Only a root object whose index the function animates is cloned; a nested object is
        // reached only inside its root's clone.
        const auto top = std::find_if(resource->objects.begin(), resource->objects.end(),
                                      [&](const auto& o) { return o->index == index; });
        if (top == resource->objects.end()) continue;
        std::unique_ptr<SAnimObject> instance = (*top)->Clone(nullptr);
        // Clones made from a resource parsed by another implementation are pointed at this one.
        ForSubtree(*instance, [&](SAnimObject& o) { o.impl = this; });
        // New clones take a bound child by their top object's name.
        const auto bound = boundChildren.find(instance->name);
        if (bound != boundChildren.end()) instance->boundChild = bound->second;
        // Particle systems made now need their pictures when the owner is already started.
        if (activated) LoadTextures(*instance, vk_AnimationFolder(owner ? owner->GetRes() : std::string()));
        // The clone owns its subtree; byIndex below points into it.
        instances.push_back(std::move(instance));
    }
    // Equal depths keep the function's order, so a pose draws the same every time.
    std::stable_sort(instances.begin(), instances.end(),
                     [](const auto& a, const auto& b) { return a->pos_z < b->pos_z; });
    // Every node under every clone is indexed, so FindInstance reaches nested objects as well.
    for (const auto& instance : instances) ForSubtree(*instance, [&](SAnimObject& o) { byIndex[o.index] = &o; });
}

// ---- properties and tags --------------------------------------------------------------

void vk_AnimImpl_Complex::ApplyTag(const std::string& tag, float value) {
    // Without a current copy nothing changes here; the value still waits in tagValues for the next
    // copy.
    if (!current) return;
    for (auto& [index, functionObject] : current->objects)
        for (SAnimLine& line : functionObject.lines)
            for (SFrame& frame : line.frames) {
                if (frame.tag != tag) continue;
                // A Bezier keyframe moves its control values along, keeping its curve's shape.
                if (frame.i == 4) {
                    // For v = 10, fm_v = 12 and bm_v = 8, a value of 20 gives fm_v = 22, bm_v = 18
                    // and v = 20.
                    frame.fm_v += value - frame.v;
                    frame.bm_v += value - frame.v;
                }
                frame.v = value;
            }
}

void vk_AnimImpl_Complex::SetProperties(const vk_DataTable& table) {
    vk_AnimImpl::SetProperties(table);
    int32_t frame = 0;
    // Frames count at 60 per second: frame 30 sets the time to 0.5.
    if (table.GetValue("frame", frame)) time = static_cast<float>(frame) / 60.0f;
    // Only tag names the resource found are read; other entries of the table are ignored here.
    if (resource)
        for (const std::string& tag : resource->tags) {
            const vk_Data* entry = table.Find(tag);
            if (!entry) continue;
            const float value = entry->GetFloat();
            // Kept so that a later function copy gets the value too.
            tagValues[tag] = value;
            ApplyTag(tag, value);
        }
    // When stopped or paused, the pose is worked out again at once so the change shows without
    // playing.
    if (!playing) Evaluate({});
}

void vk_AnimImpl_Complex::GetProperties(vk_DataTable& table) const {
    vk_AnimImpl::GetProperties(table);
    // Time goes back to frames truncated: 0.51 seconds gives 30.6 and then 30.
    table.SetValue("frame", static_cast<int32_t>(time * 60.0f));
    if (resource)
        for (const std::string& tag : resource->tags) {
            // A tag is written only if it was set through properties; the file's own values are
            // not reported.
            const auto found = tagValues.find(tag);
            if (found != tagValues.end()) table.SetValue(tag, found->second);
        }
}

// ---- playback -----------------------------------------------------------------------

void vk_AnimImpl_Complex::Play(const std::string& function, const vk_DataScriptFunction& handler) {
    // The old name lets AnimFuncChanged tell a new function from a replay of the same one.
    const std::string old = animfunc;
    vk_AnimImpl::Play(function, handler);
    AnimFuncChanged(old, animfunc);
    time = 0.0f;
    if (!current) return;
    for (auto& [index, functionObject] : current->objects)
        for (SAnimLine& line : functionObject.lines) line.offset = 0.0f;
    for (const auto& instance : instances) {
        // A top object's system that is not loop-processing is stopped and cleared. Every non-loop
        // system below it is too, since the rule argument is true; then every system in the tree
        // starts again.
        if (instance->hasPS && instance->ps && !instance->is_ps_process_loop) {
            instance->psRunning = false;
            instance->ps->Stop(true);
        }
        StopChildRules(*instance, true, true, false);
        ForSubtree(*instance, [](SAnimObject& o) {
            if (o.hasPS && o.ps) o.ps->Start();
        });
    }
    // The pose at time 0 is ready before the first Process.
    Evaluate({});
}

void vk_AnimImpl_Complex::Stop() {
    // As in Play, systems are stopped and cleared, but none restarts; the pose falls back to the
    // start.
    playing = false;
    for (const auto& instance : instances) {
        if (instance->hasPS && instance->ps && !instance->is_ps_process_loop) {
            instance->psRunning = false;
            instance->ps->Stop(true);
        }
        StopChildRules(*instance, true, true, false);
    }
    time = 0.0f;
    Evaluate({});
}

void vk_AnimImpl_Complex::Pause(bool pause) {
    // Pauses or resumes every system in every clone, including loop-processing ones. psRunning is
    // cleared here, and the next Evaluate sets it again.
    playing = !pause;
    for (const auto& instance : instances)
        ForSubtree(*instance, [&](SAnimObject& o) {
            o.psRunning = false;
            if (o.hasPS && o.ps) o.ps->Pause(pause);
        });
}

void vk_AnimImpl_Complex::Process(const vk_FrameTime& frameTime) {
    // Needs a function copy, a playing state and a function name.
    if (!current || !playing || animfunc.empty()) return;
    time += frameTime.delta;
    if (time >= current->length) {
        // A function that does not loop stops at its end, and its pose stays at the final time.
        // Clearing `playing` first keeps the trigger from being posted again on later frames.
        if (!current->loop) {
            playing = false;
            time = current->length;
            PostEndTrigger();
        } else {
            // One length is taken off per frame: with length 2.0, time 1.9 and a step of 0.3 give
            // 2.2 and then 0.2.
            time -= current->length;
            for (auto& [index, functionObject] : current->objects) {
                for (SAnimLine& line : functionObject.lines) line.offset = 0.0f;
                SAnimObject* object = FindInstance(index);
                // Systems that keep processing in a loop are neither stopped nor restarted at the
                // wrap.
                if (!object || object->is_ps_process_loop) continue;
                // The object's own system stops, and its descendants' systems stop when the object
                // runs a subfunction; then every system in its subtree starts again.
                StopRule(*object, true, object->subfunc, false);
                ForSubtree(*object, [](SAnimObject& o) {
                    if (o.hasPS && o.ps) o.ps->Start();
                });
            }
        }
    }
    // Runs after the end too, so the final pose is shown at time = length.
    Evaluate(frameTime);
}

// ---- the pose -----------------------------------------------------------------------

void vk_AnimImpl_Complex::Evaluate(const vk_FrameTime& frameTime) {
    // Each evaluation starts from the objects' base values, so nothing carries over from the last
    // pose except line offsets.
    if (!current) return;
    for (const auto& instance : instances)
        ForSubtree(*instance, [](SAnimObject& o) {
            o.state = vk_DrawState();
            o.state.frame = o.frame;
            o.state.offsetX = o.drawoff_x;
            o.state.offsetY = o.drawoff_y;
            o.state.blendMode = static_cast<vk_BlendMode>(o.blendmode);
            o.state.matrix = vk_Matrix::Translation(o.pos_x, o.pos_y);
            o.animPosX = o.animPosY = 0.0f;
            o.scaleX = o.scaleY = 1.0f;
            o.angle = 0.0f;
            o.changed = o.psRunning = false;
        });

    for (auto& [index, functionObject] : current->objects) {
        // Entries whose object has no clone are skipped.
        SAnimObject* o = FindInstance(index);
        if (!o) continue;
        bool ended = false;
        for (SAnimLine& line : functionObject.lines) {
            // Time local to the line; its offset grows each time a looping line passes its last
            // keyframe.
            float h = time - line.offset;
            const int32_t count = static_cast<int32_t>(line.frames.size());
            // k becomes the last keyframe not after h: keyframes at 0, 1 and 2 give k = 1 for h =
            // 1.5 and k = -1 for h = -0.1, which skips the line.
            int32_t k = -1;
            while (k + 1 < count && !(line.frames[k + 1].t > h)) ++k;
            // Reset for every line, so after the loop it holds what the object's last line
            // reported.
            ended = false;
            if (count > 0 && line.frames.back().t < h) {
                if (line.loop) {
                    // The loop runs from the loop frame to the end. With keyframes at 0, 1 and 2,
                    // loop_frame 1 and time 2.5, the offset becomes 1 and h becomes 1.5. k was
                    // found before the shift, so this pass still holds the last keyframe.
                    line.offset += line.frames.back().t - line.frames[line.loop_frame].t;
                    h = time - line.offset;
                } else {
                    ended = true;
                }
            }
            if (k < 0) continue;
            const SFrame& a = line.frames[k];
            const SFrame& b = k + 1 < count ? line.frames[k + 1] : a;
            const bool single = &a == &b;
            // Fraction through the segment: a.t = 1, b.t = 3 and h = 1.5 give w = 0.25. Past the
            // last keyframe, or on equal times, w is 0.
            const float w = single || b.t == a.t ? 0.0f : (h - a.t) / (b.t - a.t);
            if (line.type == kLineGrid) {
                // The mesh starts as the left keyframe's vertices and is replaced on every
                // evaluation.
                auto mesh = std::make_unique<std::vector<SVertex>>(a.vertices);
                if (!single) {
                    const float e = Ease(a.i, w);
                    // Vertices the right keyframe lacks stay as the left one has them.
                    const size_t shared = std::min(a.vertices.size(), b.vertices.size());
                    for (size_t n = 0; n < shared; ++n) {
                        SVertex& m = (*mesh)[n];
                        const SVertex& vb = b.vertices[n];
                        m.x = Blend(m.x, vb.x, e);
                        m.y = Blend(m.y, vb.y, e);
                        m.tu = Blend(m.tu, vb.tu, e);
                        m.tv = Blend(m.tv, vb.tv, e);
                    }
                }
                o->mesh = std::move(mesh);
            } else {
                float u = a.v;
                if (!single) {
                    if (a.i == 4) {
                        const float r = 1.0f - w;
                        // Cubic Bezier through a.v, a.fm_v, b.bm_v and b.v; at w = 0.5 this gives
                        // (a.v + 3·fm_v + 3·bm_v + b.v) / 8.
                        u = a.v * r * r * r + 3.0f * w * r * r * a.fm_v + 3.0f * w * w * r * b.bm_v + w * w * w * b.v;
                    } else {
                        // Other codes ease or go linear: a.v = 0, b.v = 10, code 3 and w = 0.5
                        // give 5.
                        u = a.v + (b.v - a.v) * Ease(a.i, w);
                    }
                }
                switch (line.type) {
                    case kLinePosX:
                        o->animPosX = u;
                        break;
                    case kLinePosY:
                        o->animPosY = u;
                        break;
                    case kLineScaleX:
                        o->scaleX = u;
                        break;
                    case kLineScaleY:
                        o->scaleY = u;
                        break;
                    case kLineAngle:
                        o->angle = u;
                        break;
                    case kLineAlpha:
                        o->state.alpha = u;
                        break;
                    case kLineRed:
                        o->state.red = u;
                        break;
                    case kLineGreen:
                        o->state.green = u;
                        break;
                    case kLineBlue:
                        o->state.blue = u;
                        break;
                    case kLineFrame:
                        o->state.frame = static_cast<int32_t>(u);
                        break;
                    default:
                        break;
                }
            }
            // Any line with a keyframe reached marks the object. An unmarked object, with its
            // whole subtree, is skipped by Compose and DrawObject.
            o->changed = true;
            // The system runs once a line has reached keyframe ps_fr_index: with 2, from the third
            // keyframe on.
            if (o->hasPS && !o->psRunning && k >= o->ps_fr_index) o->psRunning = true;
        }
        if (ended && !o->is_ps_process_loop) {
            // The object's own system stops at the end when it runs a subfunction, or when its
            // parent runs a subfunction that does not loop; descendants follow StopRule with the
            // object's subfunction as the rule.
            if ((o->hasPS && o->subfunc) || (o->parent && o->parent->subfunc && !o->parent->sbfloop)) {
                o->psRunning = false;
                if (o->ps) o->ps->Stop(true);
            }
            StopChildRules(*o, true, o->subfunc, true);
        }
    }

    const vk_DrawState identity;
    // Roots compose from a default state; each child then builds on its parent's finished state.
    for (const auto& instance : instances) Compose(*instance, identity, frameTime);
}

void vk_AnimImpl_Complex::Compose(SAnimObject& o, const vk_DrawState& parent, const vk_FrameTime& frameTime) {
    // An object no line reached keeps its reset state, and its children are not visited.
    if (!o.changed) return;
    if (calcType) {
        // Applied once per evaluation, since Evaluate resets animPosX and animPosY each time. With
        // no position line, the object ends up moved by minus its draw offset.
        o.animPosX -= o.drawoff_x;
        o.animPosY -= o.drawoff_y;
    }
    // Only children are moved by the parent's draw offset, and only with the calculation type on.
    const bool shifted = calcType && o.parent;
    const float dx = shifted ? parent.offsetX : 0.0f, dy = shifted ? parent.offsetY : 0.0f;
    // Scale, then rotation, then translation, all before the parent's matrix.
    vk_Matrix m = vk_Matrix::Scaling(o.scaleX, o.scaleY) * Rotation(o.angle) *
                  vk_Matrix::Translation(o.pos_x + o.animPosX + dx, o.pos_y + o.animPosY + dy);
    o.state.matrix = m * parent.matrix;
    // Alpha and colours multiply down the tree: 0.5 under a parent at 0.5 gives 0.25.
    o.state.alpha *= parent.alpha;
    o.state.red *= parent.red;
    o.state.green *= parent.green;
    o.state.blue *= parent.blue;

    if (o.hasPS && o.ps && o.psRunning) {
        if (o.is_particle_free) {
            // The draw offset, scaled and turned back through the object and each ancestor in
            // turn, is added to the object's translated position, which is read from the matrix.
            float x = o.scaleX * o.drawoff_x, y = o.scaleY * o.drawoff_y;
            RotateBack(o.angle, x, y);
            for (const SAnimObject* up = o.parent; up; up = up->parent) {
                x *= up->scaleX;
                y *= up->scaleY;
                RotateBack(up->angle, x, y);
            }
            x += o.state.matrix.m[3][0];
            y += o.state.matrix.m[3][1];
            // Before the system has run, its particles move with it; afterwards
            // particles already out stay where they were born.
            if (o.ps->totalTime == 0.0f)
                o.ps->SetPosition(x, y);
            else
                o.ps->position = {x, y};
        }
        // Only running systems advance.
        o.ps->Process(frameTime);
    }
    for (const auto& child : o.children) Compose(*child, o.state, frameTime);
}

// ---- drawing and input ---------------------------------------------------------------

void vk_AnimImpl_Complex::Draw(vk_Render& render, const vk_DrawState& state) {
    if (!current) return;
    // A batch is opened here only when none is open, and then flushed and ended here; a batch
    // opened by a caller is left to that caller.
    const bool batchHere = !render.IsBatching();
    if (batchHere) render.SetBatching(true);
    for (const auto& instance : instances) DrawObject(render, *instance, state);
    if (batchHere) {
        if (render.IsBatching()) render.FlushBatch();
        render.EndBatch();
    }
}

void vk_AnimImpl_Complex::DrawObject(vk_Render& render, SAnimObject& o, const vk_DrawState& parent) {
    // Unchanged objects and their subtrees draw nothing.
    if (!o.changed) return;
    // The object's state already holds its ancestors from Compose; here it is combined once more
    // with the state the owner passed in.
    vk_DrawState d = o.state;
    d.alpha = o.state.alpha * parent.alpha;
    // The state is completed even for an invisible object: its particle
    // system is drawn with it and must stay in the owner's space.
    d.red *= parent.red;
    d.green *= parent.green;
    d.blue *= parent.blue;
    d.matrix = o.state.matrix * parent.matrix;
    // A parent blend mode other than Alpha overrides the object's own.
    if (parent.blendMode != vk_BlendMode::Alpha) d.blendMode = parent.blendMode;
    // Objects with zero or negative alpha draw no picture, but their children and particles still
    // draw.
    if (d.alpha > 0.0f) {
        if (o.boundChild) {
            // A bound child is drawn instead of the texture, with the full state.
            o.boundChild->Draw(render, d);
        } else if (o.texture && o.texture->GetDeviceTexture(d.frame)) {
            const vk_Rect r = o.texture->GetFrameRect(d);
            const vk_Rect uv = o.texture->GetUV(d);
            o.vertices.Clear();
            const auto add = [&](float x, float y, float tu, float tv) {
                float sx = 0.0f, sy = 0.0f;
                d.matrix.TransformPoint(x, y, sx, sy);
                o.vertices.AddVertex(sx, sy, tu, tv, d.red, d.green, d.blue, d.alpha);
            };
            // Grid path: vertex positions are measured from the centre of the frame rectangle. For
            // r = (10, 20, 100, 50), a mesh vertex at (0, 0) lands at (-40, -5), and tu = 0.5
            // picks the middle of the UV width.
            if (o.triangles && o.triangles->Count() > 0 && o.mesh) {
                const std::vector<uint16_t>& indices = o.triangles->indices;
                const std::vector<SVertex>& mesh = *o.mesh;
                // A triangle with a corner outside the mesh is left out whole.
                for (size_t n = 0; n + 2 < indices.size(); n += 3) {
                    // A triangle with any corner outside the mesh is left out.
                    if (indices[n] >= mesh.size() || indices[n + 1] >= mesh.size() || indices[n + 2] >= mesh.size())
                        continue;
                    for (size_t c = n; c < n + 3; ++c) {
                        const SVertex& m = mesh[indices[c]];
                        add(m.x + r.x - r.w * 0.5f, m.y + r.y - r.h * 0.5f, uv.x + m.tu * uv.w, uv.y + m.tv * uv.h);
                    }
                }
            } else {
                // Quad path: the draw offset moves the rectangle, which is drawn as two triangles
                // sharing the diagonal from (x1, y0) to (x0, y1).
                const float x0 = r.x + d.offsetX, y0 = r.y + d.offsetY, x1 = x0 + r.w, y1 = y0 + r.h;
                const float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.w, v1 = uv.y + uv.h;
                add(x0, y0, u0, v0);
                add(x1, y0, u1, v0);
                add(x0, y1, u0, v1);
                add(x1, y1, u1, v1);
                add(x0, y1, u0, v1);
                add(x1, y0, u1, v0);
            }
            // Vertices are already in final space, so they are drawn with the identity matrix.
            vk_DrawState flat = d;
            flat.matrix = vk_Matrix::Identity();
            if (o.vertices.Count() > 0) render.DrawVertices(o.texture, o.vertices, flat);
        }
    }
    // Children get the owner's state, not this object's, since Compose already folded each
    // ancestor into every object's own state.
    for (const auto& child : o.children) DrawObject(render, *child, parent);
    // Particles draw after the children, over them.
    if (o.psRunning && o.hasPS && o.ps) DrawParticles(render, o, d, parent);
}

void vk_AnimImpl_Complex::DrawParticles(vk_Render& render, SAnimObject& o, const vk_DrawState& d,
                                        const vk_DrawState& parent) {
    // A system that is not free draws in the object's full state.
    if (!o.is_particle_free) {
        o.ps->Draw(render, d);
        return;
    }
    // Free particles were placed in the owner's space in Compose, so without parameters they take
    // only the owner's state.
    if (o.dependParams.empty()) {
        o.ps->Draw(render, parent);
        return;
    }
    vk_DrawState s;
    // Counts the position, scale, angle and offset parameters; listing posX, posY, scaleX, scaleY,
    // angle, offsetX and offsetY once each gives 7, and a duplicate counts again.
    int32_t count = 0;
    bool position = false, transform = false;
    for (const SDependendParam& param : o.dependParams) {
        switch (param.type) {
            case kLinePosX:
            case kLinePosY:
                ++count;
                position = true;
                break;
            case kLineScaleX:
            case kLineScaleY:
            case kLineAngle:
                ++count;
                transform = true;
                break;
            case kLineAlpha:
                s.alpha = d.alpha;
                break;
            case kLineRed:
                s.red = d.red;
                break;
            case kLineGreen:
                s.green = d.green;
                break;
            case kLineBlue:
                s.blue = d.blue;
                break;
            case kLineBlendMode:
                s.blendMode = d.blendMode;
                break;
            case kLineOffsetX:
                ++count;
                // Half the object's offset is taken: an offset of 40 moves the particles back by
                // 20.
                s.offsetX = d.offsetX * 0.5f;
                break;
            case kLineOffsetY:
                ++count;
                s.offsetY = d.offsetY * 0.5f;
                break;
            default:
                break;
        }
    }
    const vk_Matrix& dm = d.matrix;
    // The object's translation with the kept offsets taken off.
    const vk_Matrix translate = vk_Matrix::Translation(dm.m[3][0] - s.offsetX, dm.m[3][1] - s.offsetY);
    if (count == 7) {
        // With all seven listed, the particles follow the object's matrix as it is.
        s.matrix = dm;
    } else if (transform) {
        // The scales are the row lengths: a first row of (0, 2) gives sx = 2.
        const float sx = std::sqrt(dm.m[0][0] * dm.m[0][0] + dm.m[0][1] * dm.m[0][1]);
        const float sy = std::sqrt(dm.m[1][0] * dm.m[1][0] + dm.m[1][1] * dm.m[1][1]);
        // The angle is read back from the normalised rows; a zero scale gives angle 0.
        const float angle = sx == 0.0f || sy == 0.0f ? 0.0f : DirectionAngle(dm.m[1][0] / sy, dm.m[0][0] / sx);
        s.matrix = vk_Matrix::Scaling(sx, sy) * Rotation(angle) * translate;
    } else if (position) {
        s.matrix = translate;
    } else if (s.offsetX != 0.0f || s.offsetY != 0.0f) {
        // With neither position nor transform listed, only the offsets move the particles.
        s.matrix = vk_Matrix::Translation(-s.offsetX, -s.offsetY);
    }
    // Parameters not listed stay at the default state's values, then everything is combined with
    // the owner's state.
    s.alpha *= parent.alpha;
    s.red *= parent.red;
    s.green *= parent.green;
    s.blue *= parent.blue;
    s.matrix = s.matrix * parent.matrix;
    o.ps->Draw(render, s);
}

vk_Object* vk_AnimImpl_Complex::DispatchInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) {
    // Roots are asked in draw order, so a later root, with a higher pos_z after the sort, gets the
    // final say on `hit`.
    for (const auto& instance : instances) hit = PickObject(*instance, event, hit, state);
    return hit;
}

vk_Object* vk_AnimImpl_Complex::PickObject(SAnimObject& o, const vk_PickEvent& event, vk_Object* hit,
                                           const vk_DrawState& parent) {
    // Children are asked first, so an object's own bound child can replace whatever its
    // descendants picked.
    for (const auto& child : o.children) hit = PickObject(*child, event, hit, parent);
    // Only bound children take input; objects drawn from textures are not hit.
    if (o.boundChild) {
        vk_DrawState input = o.state;
        // The same matrix DrawObject uses, without the colour and blend changes.
        input.matrix = o.state.matrix * parent.matrix;
        hit = o.boundChild->PickInput(event, hit, input);
    }
    return hit;
}
