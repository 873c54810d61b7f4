/*
 * Reads the records of a random-emitter particle system from the binary serialization and from
 * XML, and evaluates their curves. Each binary record registers its field ids in its constructor,
 * takes raw values into its `...Read` members while loading, and turns them into working members
 * in `EndLoad`. An emitter owns its curves, links and mask. `SEmitter::Curves()` is one table that
 * ties each curve member to its binary id, XML name and fallback, and the constructor, `EndLoad`
 * and `LoadXml` all walk it. `SParam::Value` samples a curve as a cubic between keys, and
 * `MakeInstanceCopy` and `ClearRun` prepare emitters for the run-time step.
 */
#include "anim/RandomEmitterRecords.h"

#include <tinyxml2.h>

#include <cmath>

#include "anim/RandomEmitter.h"
#include "assets/XmlAttributes.h"

namespace {

// A turn as objects turn: row vectors, so (x, y) goes to (x cos + y sin, y cos - x sin).
vk_Matrix Turn(float angle) {
    vk_Matrix r;
    // Only the upper-left 2x2 is set here; every other entry keeps what vk_Matrix's default
    // constructor gives.
    r.m[0][0] = std::cos(angle);
    r.m[0][1] = -std::sin(angle);
    r.m[1][0] = std::sin(angle);
    r.m[1][1] = std::cos(angle);
    return r;
}

}  // namespace

int64_t vk_TruncateFloat(float value) {
    // NaN compares false with everything, so it has to be caught before the range tests. For
    // example, 3.7 gives 3, -3.7 gives -3, and 1e20 gives about 9e18.
    if (std::isnan(value)) return 0;
    // The limit stays below the int64 maximum of about 9.22e18, so converting it is defined.
    constexpr float limit = 9.0e18f;
    if (value >= limit) return static_cast<int64_t>(limit);
    if (value <= -limit) return -static_cast<int64_t>(limit);
    return static_cast<int64_t>(value);
}

// ---- curves -------------------------------------------------------------------------

DSParticlePointMarkerBuf::DSParticlePointMarkerBuf() {
    // Registration runs only while ClassTableEmpty() reports true, so building more objects of
    // this type does not add the fields again.
    if (ClassTableEmpty()) {
        RegisterField(1, vk_FieldType::F32, &DSParticlePointMarkerBuf::t);
        RegisterField(2, vk_FieldType::F32, &DSParticlePointMarkerBuf::v);
    }
}

SPoint::SPoint() {
    if (ClassTableEmpty()) {
        RegisterField(1, vk_FieldType::F32, &SPoint::t);
        RegisterField(2, vk_FieldType::F32, &SPoint::v);
        // Ids 3 and 4 are nested objects, and BeforeChildLoad seeds them before they are read.
        RegisterField(3, vk_FieldType::Object, &SPoint::forward);
        RegisterField(4, vk_FieldType::Object, &SPoint::backward);
    }
}

void SPoint::BeforeChildLoad(uint8_t id, vk_DataSerializationObject&) {
    // A control starts as the key itself; the file may move either part.
    DSParticlePointMarkerBuf& control = id == 3 ? forward : backward;
    // The control starts from the key's t and v as they stand when the child begins, so a control
    // that carries only one of its fields keeps the key's value for the other.
    control.t = t;
    control.v = v;
    (id == 3 ? forwardRead : backwardRead) = true;
}

void SPoint::EndLoad() {
    // A control missing from the file collapses onto the key. With mf_v equal to v, the cubic
    // leaves the key with no pull away from it.
    if (!forwardRead) {
        forward.t = t;
        forward.v = v;
    }
    if (!backwardRead) {
        backward.t = t;
        backward.v = v;
    }
    // The controls are copied out only after the fallbacks above, so mf_v and mb_v hold either the
    // file's value or the key's.
    mf_t = forward.t;
    mf_v = forward.v;
    mb_t = backward.t;
    mb_v = backward.v;
}

SParam::SParam() {
    if (ClassTableEmpty()) {
        // Each key entry of the list appends a fresh SPoint and hands its address to the reader to
        // fill.
        RegisterListField(3, vk_FieldType::List8, [](SParam& curve) { return &curve.points.emplace_back(); });
        RegisterField(1, vk_FieldType::F32, &SParam::delta);
        RegisterField(2, vk_FieldType::U8, &SParam::loopRead);
    }
}

void SParam::EndLoad() {
    // Only the byte value 1 turns looping on; 0 and every other value leave it off.
    loop = loopRead == 1;
    if (points.empty()) {
        // A curve read with no keys gets one key at t 0 holding defaultValue, with both controls
        // equal so the curve is flat. SEmitter's constructor sets defaultValue from the curve
        // table before loading.
        SPoint& point = points.emplace_back();
        point.v = point.mf_v = point.mb_v = defaultValue;
    }
    // single lets Value skip the search. It is set only here, so keys added after loading do not
    // update it.
    single = points.size() == 1;
}

float SParam::Value(float x) const {
    if (points.empty()) return 0.0f;
    if (single) return points.front().v;
    // Looping folds x into [0, last key time) with fmod. A last time of 0 makes fmod return NaN;
    // every comparison below is then false and the result is 0. A negative x stays negative after
    // fmod and so falls before the first key.
    if (loop) x = std::fmod(x, points.back().t);
    size_t found = points.size();
    // The scan expects keys in ascending t. It stops at the first key later than x, leaving found
    // on the last key at or before x, or at size() when even the first key is later.
    for (size_t i = 0; i < points.size() && points[i].t <= x; ++i) found = i;
    if (found == points.size()) return 0.0f;  // before the first key (or no time at all)
    if (found + 1 == points.size()) return points[found].v;
    const SPoint& a = points[found];
    const SPoint& b = points[found + 1];
    // b.t is greater than x and x is at least a.t, so the divisor is never 0 and u lies in [0, 1).
    const float u = (x - a.t) / (b.t - a.t);
    const float c = 1.0f - u;
    // This is the Bernstein form of a cubic from a.v through a.mf_v and b.mb_v to b.v. For
    // example, keys (0, 0) and (1, 10) with a.mf_v 0 and b.mb_v 10, at x 0.5, give c = u = 0.5 and
    // 0 + 0 + 3.75 + 1.25 = 5.
    return c * c * c * a.v + 3.0f * c * c * u * a.mf_v + 3.0f * c * u * u * b.mb_v + u * u * u * b.v;
}

// ---- links and masks ----------------------------------------------------------------

SEmitterLink::SEmitterLink() {
    if (ClassTableEmpty()) {
        RegisterField(1, vk_FieldType::U16, &SEmitterLink::idRead);
        RegisterField(2, vk_FieldType::F32, &SEmitterLink::fraction);
        RegisterField(3, vk_FieldType::F32, &SEmitterLink::start_time);
        RegisterField(4, vk_FieldType::F32, &SEmitterLink::period_time);
        RegisterField(5, vk_FieldType::U8, &SEmitterLink::modeRead);
    }
}

void SEmitterLink::EndLoad() {
    // A link whose file gave no target id keeps idRead's 65535 rather than the member's -1.
    id = idRead;
    startup_mode = modeRead;
}

SEmitterMask::SEmitterMask() {
    if (ClassTableEmpty()) {
        RegisterField(1, vk_FieldType::U16, &SEmitterMask::resRead);
        RegisterField(2, vk_FieldType::U16, &SEmitterMask::frameRead);
        RegisterField(3, vk_FieldType::F32, &SEmitterMask::angle);
        RegisterField(4, vk_FieldType::F32, &SEmitterMask::scale_x);
        RegisterField(5, vk_FieldType::F32, &SEmitterMask::scale_y);
        RegisterField(6, vk_FieldType::U8, &SEmitterMask::blendRead);
    }
}

void SEmitterMask::EndLoad() {
    // Reaching EndLoad means the mask object was in the file, which is what marks it present. The
    // picture entry in resRead is turned into a name by SEmitter::EndLoad, which has the system's
    // names.
    present = true;
    frame_index = frameRead;
    blendmode = blendRead;
    // Setting dirty makes Transform rebuild from the angle and scales just read.
    dirty = true;
}

const vk_Matrix& SEmitterMask::Transform() {
    // The matrix is rebuilt only when dirty, and only EndLoad and the initial value set it. Angle
    // or scales changed after the first call leave the cached matrix in use.
    if (dirty) {
        transform = vk_Matrix::Scaling(scale_x, scale_y) * Turn(angle);
        dirty = false;
    }
    return transform;
}

// ---- emitters -----------------------------------------------------------------------

const std::vector<SEmitter::CurveInfo>& SEmitter::Curves() {
    // The table is built once, on the first call, and shared by every emitter. LoadXml reads ids
    // below 51 from the emit element and ids 51 and up from its particles child, so new entries
    // must keep that split. Fallback 1 for scale, alpha and colours makes a keyless binary curve
    // give full scale, alpha and colour rather than 0.
    static const std::vector<CurveInfo> curves{
        {"pos_x", &SEmitter::pos_x, 31, 0.0f},
        {"pos_y", &SEmitter::pos_y, 32, 0.0f},
        {"emitter_speed_x", &SEmitter::emitter_speed_x, 33, 0.0f},
        {"emitter_speed_y", &SEmitter::emitter_speed_y, 34, 0.0f},
        {"emitter_acceleration_x", &SEmitter::emitter_acceleration_x, 35, 0.0f},
        {"emitter_acceleration_y", &SEmitter::emitter_acceleration_y, 36, 0.0f},
        {"emitter_direction", &SEmitter::emitter_direction, 37, 0.0f},
        {"emitter_torsion", &SEmitter::emitter_torsion, 38, 0.0f},
        {"scope_x", &SEmitter::scope_x, 39, 0.0f},
        {"scope_y", &SEmitter::scope_y, 40, 0.0f},
        {"direction", &SEmitter::direction, 41, 0.0f},
        {"spread", &SEmitter::spread, 42, 0.0f},
        {"part_count", &SEmitter::part_count, 43, 0.0f},
        {"part_lifetime", &SEmitter::part_lifetime, 44, 0.0f},
        {"torsion", &SEmitter::torsion, 45, 0.0f},
        {"delay", &SEmitter::delay, 46, 0.0f},
        {"speed_x", &SEmitter::speed_x, 51, 0.0f},
        {"speed_y", &SEmitter::speed_y, 52, 0.0f},
        {"acceleration_x", &SEmitter::acceleration_x, 53, 0.0f},
        {"acceleration_y", &SEmitter::acceleration_y, 54, 0.0f},
        {"gravity", &SEmitter::gravity, 55, 0.0f},
        {"scale_x", &SEmitter::scale_x, 56, 1.0f},
        {"scale_y", &SEmitter::scale_y, 57, 1.0f},
        {"angle", &SEmitter::angle, 58, 0.0f},
        {"rotate_speed", &SEmitter::rotate_speed, 59, 0.0f},
        {"alpha", &SEmitter::alpha, 60, 1.0f},
        {"color_r", &SEmitter::color_r, 61, 1.0f},
        {"color_g", &SEmitter::color_g, 62, 1.0f},
        {"color_b", &SEmitter::color_b, 63, 1.0f},
    };
    return curves;
}

SEmitter::SEmitter() {
    // Defaults are set on every construction, before the once-only registration below, so each
    // emitter's curves can fall back in SParam::EndLoad.
    for (const CurveInfo& curve : Curves()) (this->*curve.member).defaultValue = curve.fallback;
    if (!ClassTableEmpty()) return;
    RegisterField(1, vk_FieldType::U16, &SEmitter::idRead);
    RegisterField(2, vk_FieldType::U8, &SEmitter::posModeRead);
    RegisterField(3, vk_FieldType::U8, &SEmitter::levelRead);
    RegisterField(4, vk_FieldType::U16, &SEmitter::resRead);
    RegisterField(5, vk_FieldType::U16, &SEmitter::frameRead);
    RegisterField(6, vk_FieldType::F32, &SEmitter::lifetime);
    RegisterField(7, vk_FieldType::U8, &SEmitter::playingRead);
    RegisterField(8, vk_FieldType::U8, &SEmitter::loopRead);
    RegisterField(9, vk_FieldType::F32, &SEmitter::preprocess_time);
    RegisterField(10, vk_FieldType::U8, &SEmitter::blendRead);
    RegisterField(21, vk_FieldType::F32, &SEmitter::delta_pos);
    RegisterField(22, vk_FieldType::F32, &SEmitter::delta_scope);
    RegisterField(23, vk_FieldType::F32, &SEmitter::delta_speed);
    RegisterField(24, vk_FieldType::F32, &SEmitter::delta_acceleration);
    RegisterField(25, vk_FieldType::F32, &SEmitter::delta_scale);
    RegisterField(26, vk_FieldType::F32, &SEmitter::delta_emitter_speed);
    RegisterField(27, vk_FieldType::F32, &SEmitter::delta_emitter_acceleration);
    // The curve table supplies ids 31 to 63 and the member each one loads into.
    for (const CurveInfo& curve : Curves()) RegisterField(curve.id, vk_FieldType::Object, curve.member);
    // Each link entry of the list appends an SEmitterLink and returns its address for the reader.
    RegisterListField(71, vk_FieldType::List8, [](SEmitter& emitter) { return &emitter.links.emplace_back(); });
    RegisterField(72, vk_FieldType::Object, &SEmitter::mask);
}

void SEmitter::EndLoad() {
    id = idRead;
    level = levelRead;
    frame_index = frameRead;
    playing = playingRead == 1;
    loop = loopRead == 1;
    blendmode = blendRead;
    pos_mode = posModeRead;
    // Without a system or a name table, res and mask.res come out empty.
    const vk_ResObjectGroupBuf* names = system ? system->GetResourceNames() : nullptr;
    res = names ? names->GetName(resRead) : std::string();
    if (mask.present) mask.res = names ? names->GetName(mask.resRead) : std::string();
    // Any curve still without a key here, such as one whose object was absent, gets the table's
    // fallback as one flat key. This matches what SParam::EndLoad gives a keyless curve.
    for (const CurveInfo& curve : Curves()) {
        SParam& param = this->*curve.member;
        if (param.points.empty()) {
            SPoint& point = param.points.emplace_back();
            point.v = point.mf_v = point.mb_v = curve.fallback;
            param.single = true;
        }
    }
}

std::unique_ptr<SEmitter> SEmitter::MakeInstanceCopy() {
    // An instance starts without particles: a running template's would show
    // twice, and copying them (to drop them) costs as much as they are many.
    // The list is set aside for the copy and comes back with its storage, so
    // references into it stay good.
    std::vector<SParticle> own = std::move(particles);
    // A moved-from vector is valid but unspecified, so it is emptied before the copy is taken.
    particles = {};
    auto copy = std::make_unique<SEmitter>(*this);
    particles = std::move(own);
    // The copy must not share the template's anchor or count as placed; StartInstance gives it one
    // of the two.
    copy->linkAnchor.reset();
    copy->placed = false;
    return copy;
}

bool SEmitter::GetLinkPos(SVec& out) const {
    // An anchor takes precedence over a fixed place, so a pos_mode 1 instance tracks where its
    // particle is now, or where it died.
    if (linkAnchor) {
        out = {linkAnchor->x, linkAnchor->y};
        return true;
    }
    if (placed) {
        out = spawnPos;
        return true;
    }
    return false;
}

void SEmitter::ClearRun() {
    // Only per-run counters are reset here; age, delayTime, emitCount, cycleTime and running are
    // left as they are.
    for (SEmitterLink& link : links) {
        link.share = 0.0f;
        link.used = 0;
        link.available = 0;
    }
    particles = {};
    pathVelocity = {};
    pathSpeed = {};
    pathDirection = 0.0f;
}

// ---- the XML form ------------------------------------------------------------------

namespace {

// A curve element: its variation, whether it loops, and its keys. A missing
// element leaves the curve without keys.
void ReadCurve(const tinyxml2::XMLElement* element, SParam& curve) {
    // Keys are appended to whatever the curve already holds. Unlike the binary EndLoad, no
    // fallback key is added, so a curve left without keys evaluates to 0 in Value.
    if (!element) return;
    curve.delta = vk_XmlFloat(*element, "delta");
    // Only the value 1 loops, as in the binary form.
    curve.loop = vk_XmlInt(*element, "loop") == 1;
    for (const tinyxml2::XMLElement* p = element->FirstChildElement("p"); p; p = p->NextSiblingElement("p")) {
        SPoint& point = curve.points.emplace_back();
        point.t = vk_XmlFloat(*p, "t");
        point.v = vk_XmlFloat(*p, "v");
        point.mb_v = vk_XmlFloat(*p, "mb_v");
        point.mb_t = vk_XmlFloat(*p, "mb_t");
        point.mf_v = vk_XmlFloat(*p, "mf_v");
        point.mf_t = vk_XmlFloat(*p, "mf_t");
    }
    curve.single = curve.points.size() == 1;
}

void ReadMask(const tinyxml2::XMLElement& element, SEmitterMask& mask) {
    // The element's presence marks the mask present. Attributes read with a default keep the
    // mask's current value when absent, and so does res.
    mask.present = true;
    if (const char* text = element.Attribute("res")) mask.res = text;
    mask.angle = vk_XmlFloat(element, "angle");
    mask.scale_x = vk_XmlFloat(element, "scale_x", mask.scale_x);
    mask.scale_y = vk_XmlFloat(element, "scale_y", mask.scale_y);
    mask.frame_index = vk_XmlInt(element, "frame_index", mask.frame_index);
    mask.blendmode = vk_XmlInt(element, "blendmode", mask.blendmode);
}

}  // namespace

void SEmitter::LoadXml(const tinyxml2::XMLElement& emit, bool oldFormat) {
    SEmitter& emitter = *this;
    // playing and loop are true only for the value 1.
    emitter.playing = vk_XmlInt(emit, "playing") == 1;
    emitter.loop = vk_XmlInt(emit, "loop") == 1;
    if (const char* text = emit.Attribute("name")) emitter.name = text;
    emitter.pos_mode = vk_XmlInt(emit, "pos_mode", emitter.pos_mode);
    emitter.level = vk_XmlInt(emit, "level", emitter.level);
    emitter.frame_index = vk_XmlInt(emit, "frame_index", emitter.frame_index);
    if (const char* text = emit.Attribute("res")) emitter.res = text;
    emitter.lifetime = vk_XmlFloat(emit, "lifetime");
    emitter.preprocess_time = vk_XmlFloat(emit, "preprocess_time");
    emitter.blendmode = vk_XmlInt(emit, "blendmode");

    const tinyxml2::XMLElement* delta = emit.FirstChildElement("delta");
    if (delta) {
        emitter.delta_pos = vk_XmlFloat(*delta, "pos");
        emitter.delta_scope = vk_XmlFloat(*delta, "scope");
        emitter.delta_speed = vk_XmlFloat(*delta, "speed");
        emitter.delta_acceleration = vk_XmlFloat(*delta, "acceleration");
        emitter.delta_scale = vk_XmlFloat(*delta, "scale");
        emitter.delta_emitter_speed = vk_XmlFloat(*delta, "emitter_speed");
        emitter.delta_emitter_acceleration = vk_XmlFloat(*delta, "emitter_acceleration");
    }
    // When a delta element exists, only a mask that follows it is found; without delta, the first
    // mask child is used.
    const tinyxml2::XMLElement* mask = delta ? delta->NextSiblingElement("mask") : emit.FirstChildElement("mask");
    if (mask) ReadMask(*mask, emitter.mask);

    const tinyxml2::XMLElement* particles = emit.FirstChildElement("particles");
    for (const CurveInfo& curve : Curves()) {
        SParam& param = emitter.*curve.member;
        // Emitter curves, ids below 51, are children of the emit element itself.
        if (curve.id < 51) {
            ReadCurve(emit.FirstChildElement(curve.name), param);
            // Old files give the count per emitter life, new ones per second of it.
            if (oldFormat && curve.member == &SEmitter::part_count) {
                for (SPoint& point : param.points) {
                    point.v *= emitter.lifetime;
                    point.mf_v *= emitter.lifetime;
                    point.mb_v *= emitter.lifetime;
                }
            }
            continue;
        }
        // Without a particles element, the particle curves and the links stay empty.
        if (!particles) continue;
        // Links are read once, on the first particle curve, so they come from the same particles
        // element and only when it exists.
        if (curve.id == 51) {
            for (const tinyxml2::XMLElement* link = particles->FirstChildElement("emit_link"); link;
                 link = link->NextSiblingElement("emit_link")) {
                SEmitterLink& added = emitter.links.emplace_back();
                if (const char* text = link->Attribute("name")) added.name = text;
                added.startup_mode = vk_XmlInt(*link, "startup_mode");
                added.fraction = vk_XmlFloat(*link, "fraction");
                added.start_time = vk_XmlFloat(*link, "start_time");
                added.period_time = vk_XmlFloat(*link, "period_time");
            }
        }
        // Old files have one "speed" for both directions.
        const bool speed = curve.id == 51 || curve.id == 52;
        // In old files, speed_x and speed_y both read the one "speed" element and so get identical
        // keys.
        ReadCurve(particles->FirstChildElement(oldFormat && speed ? "speed" : curve.name), param);
    }
}
