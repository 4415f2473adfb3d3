/*
 * Reads a race description from an RDb key/record store into owned vectors of points, gates, ways
 * and routes, plus optional engine, engine-sound, slow-motion and car-sound records, and refuses
 * the whole load at the first bad value. A Reader tracks the record being read and the text of the
 * fault; ReadWay and ReadEngine each fill one record and return false through Reader::Fail, and
 * LoadFromStore then logs one error naming the label, the record and the fault. m_data is replaced
 * only after everything has been read, so a refused load leaves the description empty. Install
 * hands the way table, ended by an empty record, to BufHito and copies the route bytes; getters
 * fall back to static empty defaults.
 */
#include "engine/scene/RaceDescription.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/physics/MassCar.h"

namespace {

// Floats per item: a point is x y z width id, and a gate is centre, normal, half-width, target,
// number and flags.
const s32 kPointFloats = 5;
const s32 kGateFloats = 10;
// Bounds that keep the drive step's sums finite.
const f32 kMaxTorque = 100000.0f;
const f32 kMaxRatio = 1000.0f;
// Shortest piece between two points of a way (one unit: 1/256 m).
const f32 kMinPiece = 1.0f;

// Rejects NaN and both infinities; every float read from the store passes through this test.
bool Finite(f32 v) { return std::isfinite(v); }

// An integer value of a float list in [lo, hi].
bool IntegerIn(f32 v, f32 lo, f32 hi) { return Finite(v) && v == std::floor(v) && v >= lo && v <= hi; }

// Reads and checks one description; the first fault found is kept in why
// together with the record it was found in.
class Reader {
 public:
  // A null label becomes "<race>". The Reader keeps a reference to the store, so the store must
  // outlive it.
  Reader(RDb& store, const char* label) : m_store(store), m_label(label ? label : "<race>") {}

  // The name of the record last entered; the pointer stays valid only until the next Enter.
  const char* Record() const { return m_record.c_str(); }
  const std::string& Why() const { return m_why; }

  // Formats into a 256-byte buffer, where vsnprintf cuts longer text, and overwrites any earlier
  // fault text. It always returns false, so callers can write return r.Fail(...). Every caller
  // returns at once, so the text kept is that of the first fault.
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_why = text;
    return false;
  }

  // Every later key lookup reads from this record; Has takes its record name separately.
  void Enter(const char* record) { m_record = record; }
  bool Has(const char* record) const { return m_store.FindRecord(record) != nullptr; }

  // The floats of a list key, checked: a multiple of item floats, at most max items.
  bool Floats(const char* key, s32 item, s32 minItems, s32 maxItems, std::vector<f32>& out) {
    // Cleared first, so a missing optional list leaves the vector empty.
    out.clear();
    const RDb::KeyRef k = m_store.GetKey(key, m_record.c_str());
    // A missing key is a fault only when at least one item is required; otherwise it succeeds with
    // no items.
    if (!k) {
      if (minItems > 0) return Fail("no list \"%s\"", key);
      return true;
    }
    // The byte size must hold whole floats and whole items. For example, 28 bytes of Points is 7
    // floats, which is not a multiple of 5, so it fails.
    if (k.size % 4 != 0 || (k.size / 4) % static_cast<u32>(item) != 0)
      return Fail("list \"%s\" holds %u bytes, not a whole number of %d-float items", key,
                  static_cast<unsigned>(k.size), item);
    // n counts floats and n / item counts items; for example, 40 bytes of Gates is 10 floats,
    // which is one gate.
    const s32 n = static_cast<s32>(k.size / 4);
    if (n / item < minItems) return Fail("list \"%s\" has %d items, fewer than %d", key, n / item, minItems);
    if (n / item > maxItems) return Fail("list \"%s\" has %d items, more than %d", key, n / item, maxItems);
    // Reaching this point with no floats is only possible when minItems is 0.
    if (n == 0) return true;
    out.resize(static_cast<size_t>(n));
    // memcpy copies the raw bytes, so the stored value need not be aligned for f32.
    std::memcpy(out.data(), k.value, k.size);
    // The item number in the message is the float's index divided by the item size.
    for (s32 i = 0; i < n; ++i)
      if (!Finite(out[static_cast<size_t>(i)])) return Fail("list \"%s\": item %d is not finite", key, i / item);
    return true;
  }

  // A missing key gives def. A stored value that is not finite fails, and out still holds that
  // value.
  bool Float(const char* key, f32 def, f32& out) {
    out = m_store.Get<f32, 2>(key, m_record.c_str(), def);
    if (!Finite(out)) return Fail("\"%s\" is not finite", key);
    return true;
  }

  // Int and Byte never fail: a missing key gives def, and callers check ranges themselves.
  s32 Int(const char* key, s32 def) { return m_store.Get<s32, 13>(key, m_record.c_str(), def); }
  u8 Byte(const char* key, u8 def) { return m_store.Get<u8, 7>(key, m_record.c_str(), def); }

  // A name image key (rdbc "hash"/"name"); empty when missing.
  void Name(const char* key, Hash& out) {
    // Reset first, so a missing or short key leaves an empty name.
    out = Hash();
    const RDb::KeyRef k = m_store.GetKey(key, m_record.c_str());
    // Keys shorter than 36 bytes are ignored. Only the first 32 bytes are taken as text, and
    // text[32] ends the string whatever the value holds.
    if (!k || k.size < 36) return;
    char text[33];
    std::memcpy(text, k.value, 32);
    text[32] = 0;
    out = text;
  }

 private:
  RDb& m_store;
  std::string m_label;
  std::string m_record;
  std::string m_why;
};

}  // namespace

// Owns the storage that the HitoWay records point into: ways[w] points into points[w] and
// gates[w], so those vectors must not grow after the ways are filled. ways has one extra
// terminator record, and each route holds one byte per way.
struct RaceDescription::Data {
  std::vector<std::vector<HitoPoint>> points;
  std::vector<std::vector<HitoGate>> gates;
  std::vector<HitoWay> ways;  // with the terminator
  std::vector<std::vector<u8>> routes;
  bool hasEngine = false;
  bool hasEngineSound = false;
  bool hasSlowMotion = false;
  RaceEngine engine;
  EngineSound engineSound;
  SlowMotion slowMotion;
  Hash carSounds[RACE_CAR_SOUNDS];
};

namespace {

// The unit vector of (x, y, z) worked out in double precision (tiny and
// huge components alike) and its length; false when it has none.
bool UnitOf(double x, double y, double z, RVector& out, f32& length) {
  // The !(len > 0.0) test also catches NaN. When it fails, out and length are left unchanged.
  const double len = std::sqrt(x * x + y * y + z * z);
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  out.Set(static_cast<f32>(x / len), static_cast<f32>(y / len), static_cast<f32>(z / len));
  length = static_cast<f32>(len);
  return true;
}

// Fills one way from the entered record; wayCount bounds the gate targets, and flags come from the
// u8 "Flags" key with default 0.
bool ReadWay(Reader& r, s32 wayCount, std::vector<HitoPoint>& points, std::vector<HitoGate>& gates,
             u8& flags) {
  std::vector<f32> v;
  flags = r.Byte("Flags", 0);
  // Between 2 and 32767 points, which keeps the count within the s16 pointCount it is later stored
  // in.
  if (!r.Floats("Points", kPointFloats, 2, 32767, v)) return false;
  const s32 n = static_cast<s32>(v.size()) / kPointFloats;
  points.resize(static_cast<size_t>(n));
  for (s32 i = 0; i < n; ++i) {
    const f32* f = &v[static_cast<size_t>(i * kPointFloats)];
    HitoPoint& p = points[static_cast<size_t>(i)];
    p.pos.Set(f[0], f[1], f[2]);
    if (f[3] < 0.0f) return r.Fail("point %d has a negative width", i);
    p.width = f[3];
    // Exactly -1 means no checkpoint id; any other value must be a whole number from 0 to 65534,
    // so 3.5 or 65535 fail.
    if (f[4] == -1.0f) {
      p.id = HITO_NO_ID;
    } else if (IntegerIn(f[4], 0.0f, 65534.0f)) {
      p.id = static_cast<u16>(f[4]);
    } else {
      return r.Fail("point %d has checkpoint id %g (0..65534, or -1 for none)", i, static_cast<double>(f[4]));
    }
    // dir and length are filled by the next loop.
    p.reserved = 0;
    p.length = 0.0f;
    p.dir.Set(0.0f, 0.0f, 0.0f);
  }
  // For each piece from point i-1 to point i, the piece's unit direction goes to point i-1 and its
  // length to point i, so point 0 keeps length 0. For example, points (0,0,0) and (300,400,0) give
  // a.dir = (0.6,0.8,0) and b.length = 500.
  for (s32 i = 1; i < n; ++i) {
    HitoPoint& a = points[static_cast<size_t>(i - 1)];
    HitoPoint& b = points[static_cast<size_t>(i)];
    f32 len = 0.0f;
    // Fails for coincident points, a difference that is not finite, or a piece shorter than
    // kMinPiece.
    if (!UnitOf(static_cast<double>(b.pos.x) - a.pos.x, static_cast<double>(b.pos.y) - a.pos.y,
                static_cast<double>(b.pos.z) - a.pos.z, a.dir, len) ||
        len < kMinPiece)
      return r.Fail("points %d and %d are closer than %g", i - 1, i, static_cast<double>(kMinPiece));
    b.length = len;
  }
  // The last point has no piece after it, so it takes the previous direction; n >= 2 keeps n - 2
  // valid.
  points[static_cast<size_t>(n - 1)].dir = points[static_cast<size_t>(n - 2)].dir;

  // Gates are optional. The limit of 255 fits the u8 gateCount, and Floats clears v before reuse.
  if (!r.Floats("Gates", kGateFloats, 0, 255, v)) return false;
  const s32 g = static_cast<s32>(v.size()) / kGateFloats;
  gates.resize(static_cast<size_t>(g));
  for (s32 i = 0; i < g; ++i) {
    const f32* f = &v[static_cast<size_t>(i * kGateFloats)];
    HitoGate& gate = gates[static_cast<size_t>(i)];
    gate.pos.Set(f[0], f[1], f[2]);
    f32 nlen = 0.0f;
    // The normal is stored at unit length; a zero normal fails.
    if (!UnitOf(f[3], f[4], f[5], gate.normal, nlen) || !(nlen > 0.0f)) return r.Fail("gate %d has no normal", i);
    if (!(f[6] > 0.0f)) return r.Fail("gate %d has half-width %g", i, static_cast<double>(f[6]));
    gate.halfWidth = f[6];
    // The target must be an existing way; with 3 ways, a target of 3 fails.
    if (!IntegerIn(f[7], 0.0f, static_cast<f32>(wayCount - 1)))
      return r.Fail("gate %d leads to way %g; the ways are 0..%d", i, static_cast<double>(f[7]), wayCount - 1);
    gate.target = static_cast<u16>(f[7]);
    if (!IntegerIn(f[8], -128.0f, 127.0f)) return r.Fail("gate %d has number %g (-128..127)", i, static_cast<double>(f[8]));
    gate.number = static_cast<s8>(f[8]);
    if (!IntegerIn(f[9], 0.0f, 255.0f)) return r.Fail("gate %d has flags %g (0..255)", i, static_cast<double>(f[9]));
    gate.flags = static_cast<u8>(f[9]);
    // Both entry bits are masked and exactly one must be set: flags 3 has both and 4 has neither,
    // so each fails.
    const u8 entry = gate.flags & (HITO_GATE_ENTER_FIRST | HITO_GATE_ENTER_LAST);
    if (entry != HITO_GATE_ENTER_FIRST && entry != HITO_GATE_ENTER_LAST)
      return r.Fail("gate %d has flags %d: it needs exactly one of 1 and 2", i, gate.flags);
  }
  return true;
}

// Mode defaults to 2 and must not exceed 3. Both shift times default to 0.2 and must not be
// negative.
bool ReadEngine(Reader& r, RaceEngine& e) {
  std::vector<f32> v;
  const u8 mode = r.Byte("Mode", 2);
  if (mode > 3) return r.Fail("gearbox mode %d (0..3)", mode);
  e.mode = mode;
  if (!r.Float("DownshiftTime", 0.2f, e.downshiftTime) || !r.Float("UpshiftTime", 0.2f, e.upshiftTime))
    return false;
  if (e.downshiftTime < 0.0f || e.upshiftTime < 0.0f) return r.Fail("a negative shift time");
  // The torque curve has 1 to 255 rpm/torque pairs.
  if (!r.Floats("Torque", 2, 1, 255, v)) return false;
  e.torque.clear();
  // Each rpm must be a whole number from 1 to 65535 and strictly above the one before it. For
  // example, rpms 1000, 3000, 3000 fail at pair 2.
  for (size_t i = 0; i < v.size(); i += 2) {
    if (!IntegerIn(v[i], 1.0f, 65535.0f))
      return r.Fail("torque point %d has rpm %g (1..65535)", static_cast<int>(i / 2), static_cast<double>(v[i]));
    RaceTorquePoint p;
    p.rpm = static_cast<u16>(v[i]);
    p.unused = 0;
    p.torque = v[i + 1];
    if (std::fabs(p.torque) > kMaxTorque)
      return r.Fail("torque point %d has torque %g (at most %g N.m either way)", static_cast<int>(i / 2),
                    static_cast<double>(p.torque), static_cast<double>(kMaxTorque));
    if (!e.torque.empty() && p.rpm <= e.torque.back().rpm)
      return r.Fail("torque point %d: rpm %d does not rise above %d", static_cast<int>(i / 2), p.rpm,
                    e.torque.back().rpm);
    e.torque.push_back(p);
  }
  // Read straight into e.ratios: at least gears 0 and 1 and at most 128 entries, so GearCount is
  // between 1 and 127.
  if (!r.Floats("Ratios", 1, 2, 128, e.ratios)) return false;
  for (size_t i = 0; i < e.ratios.size(); ++i)
    if (std::fabs(e.ratios[i]) > kMaxRatio)
      return r.Fail("gear %d has ratio %g (at most %g either way)", static_cast<int>(i),
                    static_cast<double>(e.ratios[i]), static_cast<double>(kMaxRatio));
  return true;
}

}  // namespace

RaceDescription::RaceDescription() = default;

// Unloading here drops a table this description installed, so that table never outlives the points
// it refers to.
RaceDescription::~RaceDescription() { Unload(); }

// The dynamic BufHito table is freed only when the installed table's first way points at this
// description's own first-way points, meaning it is this description's install.
void RaceDescription::Unload() {
  if (m_data && !m_data->ways.empty()) {
    const HitoWay* table = hitosbase();
    if (table && table[0].points == m_data->ways[0].points) BufHito::FreeDynamic();
  }
  m_data.reset();
}

// name goes to store.Load unchanged; ".bin" is added only to the label used in messages. A null
// name is logged without any load being tried.
bool RaceDescription::Load(const char* name) {
  Unload();
  std::string label = std::string(name ? name : "") + ".bin";
  RDb store;
  if (!name || !store.Load(name)) {
    LogError(LOG_LEVELS, "race description %s: cannot be read", label.c_str());
    return false;
  }
  return LoadFromStore(store, label.c_str());
}

// The store is given "<race>" for a null label; LoadFromStore makes the same substitution.
bool RaceDescription::LoadFromMemory(const void* data, u32 size, const char* label) {
  Unload();
  RDb store;
  if (!store.LoadFromMemory(data, size, label ? label : "<race>")) {
    LogError(LOG_LEVELS, "race description %s: not a key/record store", label ? label : "<race>");
    return false;
  }
  return LoadFromStore(store, label);
}

// refuse logs one error with the Reader's current record and fault text and returns false. return
// r.Fail(...), refuse() uses the comma operator, so Fail records the text and refuse's false is
// what is returned.
bool RaceDescription::LoadFromStore(RDb& store, const char* label) {
  Unload();
  if (!label) label = "<race>";
  std::unique_ptr<Data> d(new Data);
  Reader r(store, label);
  auto refuse = [&]() {
    LogError(LOG_LEVELS, "race description %s: record \"%s\": %s", label, r.Record(), r.Why().c_str());
    return false;
  };

  r.Enter("Race");
  // Only the Race record and the Way records are required.
  if (!r.Has("Race")) return r.Fail("missing"), refuse();
  // Ways must be from 1 to 65535, which matches the u16 gate targets; Routes must be from 0 to
  // RACE_ROUTES.
  const s32 wayCount = r.Int("Ways", 0);
  if (wayCount < 1 || wayCount > 65535) return r.Fail("\"Ways\" is %d (1..65535)", wayCount), refuse();
  const s32 routeCount = r.Int("Routes", 0);
  if (routeCount < 0 || routeCount > RACE_ROUTES)
    return r.Fail("\"Routes\" is %d (0..%d)", routeCount, RACE_ROUTES), refuse();

  // All three vectors are sized before the loop, so the data pointers stored in the ways stay
  // valid; ways gets one extra slot for the terminator.
  d->points.resize(static_cast<size_t>(wayCount));
  d->gates.resize(static_cast<size_t>(wayCount));
  d->ways.resize(static_cast<size_t>(wayCount) + 1);
  char record[32];
  for (s32 w = 0; w < wayCount; ++w) {
    std::snprintf(record, sizeof record, "Way%d", w);
    r.Enter(record);
    if (!r.Has(record)) return r.Fail("missing (\"Ways\" is %d)", wayCount), refuse();
    u8 flags = 0;
    if (!ReadWay(r, wayCount, d->points[static_cast<size_t>(w)], d->gates[static_cast<size_t>(w)], flags))
      return refuse();
    HitoWay& way = d->ways[static_cast<size_t>(w)];
    std::vector<HitoPoint>& pts = d->points[static_cast<size_t>(w)];
    std::vector<HitoGate>& gates = d->gates[static_cast<size_t>(w)];
    // A way without gates gets a null gates pointer. ReadWay's limits guarantee that both counts
    // fit their fields.
    way.points = pts.data();
    way.gates = gates.empty() ? nullptr : gates.data();
    way.pointCount = static_cast<s16>(pts.size());
    way.gateCount = static_cast<u8>(gates.size());
    way.flags = flags;
    way.length = 0.0f;
    // Point 0 adds nothing; for example, point lengths 0, 500 and 300 give a way length of 800.
    for (const HitoPoint& p : pts) way.length += p.length;
  }
  // The terminator has no points, no gates and zero length, and marks the end of the table.
  HitoWay& end = d->ways.back();
  end.points = nullptr;
  end.gates = nullptr;
  end.length = 0.0f;
  end.pointCount = 0;
  end.gateCount = 0;
  end.flags = 0;

  // Each route's Flags list must hold exactly one whole number from 0 to 3 per way; for example, 2
  // flags for 3 ways fail.
  std::vector<f32> v;
  d->routes.resize(static_cast<size_t>(routeCount));
  for (s32 i = 0; i < routeCount; ++i) {
    std::snprintf(record, sizeof record, "Route%d", i);
    r.Enter(record);
    if (!r.Has(record)) return r.Fail("missing (\"Routes\" is %d)", routeCount), refuse();
    if (!r.Floats("Flags", 1, 0, 65535, v)) return refuse();
    if (static_cast<s32>(v.size()) != wayCount)
      return r.Fail("%d route flags for %d ways", static_cast<int>(v.size()), wayCount), refuse();
    std::vector<u8>& route = d->routes[static_cast<size_t>(i)];
    route.resize(v.size());
    for (size_t k = 0; k < v.size(); ++k) {
      if (!IntegerIn(v[k], 0.0f, 3.0f))
        return r.Fail("route flag %d is %g (0..3)", static_cast<int>(k), static_cast<double>(v[k])), refuse();
      route[k] = static_cast<u8>(v[k]);
    }
  }

  // Enter comes before Has so that a fault inside an optional record names it. A missing record
  // keeps the defaults, and its Has* getter returns false.
  r.Enter("Engine");
  if (r.Has("Engine")) {
    if (!ReadEngine(r, d->engine)) return refuse();
    d->hasEngine = true;
  }

  r.Enter("EngineSound");
  if (r.Has("EngineSound")) {
    EngineSound& s = d->engineSound;
    // A missing sound name stays empty.
    r.Name("EngineSfx", s.engineSfx);
    r.Name("IdleSfx", s.idleSfx);
    if (!r.Float("EngineVolume", 1.0f, s.engineVolume) || !r.Float("VolumeMin", 0.5f, s.volumeMin) ||
        !r.Float("VolumeCurve", 1.0f, s.volumeCurve) || !r.Float("VolumeTorqueOff", 1.0f, s.volumeTorqueOff) ||
        !r.Float("VolumeNitroOn", 1.0f, s.volumeNitroOn) || !r.Float("SamplerateCurve", 1.0f, s.samplerateCurve))
      return refuse();
    // SamplerateMin is read with Int and has no range check.
    s.samplerateMin = r.Int("SamplerateMin", 22050);
    d->hasEngineSound = true;
  }

  r.Enter("SlowMotion");
  if (r.Has("SlowMotion")) {
    SlowMotion& s = d->slowMotion;
    r.Name("Sfx", s.sfx);
    r.Name("Sfx Exit", s.sfxExit);
    if (!r.Float("Music Scale", 1.0f, s.musicScale) || !r.Float("Sfx Scale", 1.0f, s.sfxScale) ||
        !r.Float("Pitch Bend", 0.15f, s.pitchBend) || !r.Float("RolloffMax", 51200.0f, s.rolloffMax) ||
        !r.Float("RolloffMin", 2560.0f, s.rolloffMin))
      return refuse();
    d->hasSlowMotion = true;
  }

  r.Enter("CarSounds");
  if (r.Has("CarSounds")) {
    // Each "Sound<i>" key is read; missing ones stay empty names.
    for (s32 i = 0; i < RACE_CAR_SOUNDS; ++i) {
      std::snprintf(record, sizeof record, "Sound%d", i);
      r.Name(record, d->carSounds[i]);
    }
  }

  // m_data is replaced only here; every earlier return discards d.
  m_data = std::move(d);
  return true;
}

// Returns false when nothing is loaded or SetDynamic refuses the table. Each route array gets one
// byte per way; arrays past the loaded routes are zeroed, and a null hitosRoute slot is skipped.
bool RaceDescription::Install() const {
  if (!m_data) return false;
  if (!BufHito::SetDynamic(m_data->ways.data())) return false;
  for (s32 i = 0; i < RACE_ROUTES; ++i) {
    u8* route = hitosRoute(i);
    if (!route) continue;
    const size_t n = m_data->ways.size() - 1;
    if (i < static_cast<s32>(m_data->routes.size())) std::memcpy(route, m_data->routes[static_cast<size_t>(i)].data(), n);
    else std::memset(route, 0, n);
  }
  return true;
}

// The pointer includes the terminator record; GetWayCount excludes it.
const HitoWay* RaceDescription::GetWays() const { return m_data ? m_data->ways.data() : nullptr; }
s32 RaceDescription::GetWayCount() const { return m_data ? static_cast<s32>(m_data->ways.size()) - 1 : 0; }
s32 RaceDescription::GetRouteCount() const { return m_data ? static_cast<s32>(m_data->routes.size()) : 0; }

const u8* RaceDescription::GetRoute(s32 r) const {
  if (!m_data || r < 0 || r >= static_cast<s32>(m_data->routes.size())) return nullptr;
  return m_data->routes[static_cast<size_t>(r)].data();
}

namespace {
// Static empty defaults are returned when a record is missing, so the getters always return a
// valid reference.
const RaceEngine kNoEngine;
const EngineSound kNoEngineSound;
const SlowMotion kNoSlowMotion;
const Hash kNoName;
}  // namespace

bool RaceDescription::HasEngine() const { return m_data && m_data->hasEngine; }
const RaceEngine& RaceDescription::GetEngine() const { return HasEngine() ? m_data->engine : kNoEngine; }
// The curve and gears are first tried on a fresh Engine. A set that Engine refuses returns false
// with the caller's engine unchanged, and only then is the real engine given the curve, ratios,
// mode and shift times.
bool RaceDescription::SetupEngine(Engine& engine) const {
  if (!HasEngine()) return false;
  const RaceEngine& e = m_data->engine;
  std::vector<TorquePoint> curve;
  curve.reserve(e.torque.size());
  for (const RaceTorquePoint& p : e.torque) curve.push_back({p.rpm, 0, p.torque});
  Engine fresh;
  if (!fresh.Set(curve.data(), static_cast<u32>(curve.size()), "race description") ||
      !fresh.SetGears(e.ratios.data(), e.GearCount(), "race description"))
    return false;
  engine.Set(curve.data(), static_cast<u32>(curve.size()), "race description");
  engine.SetGears(e.ratios.data(), e.GearCount(), "race description");
  engine.SetMode(e.mode);
  engine.SetShiftTimes(e.downshiftTime, e.upshiftTime);
  return true;
}

bool RaceDescription::HasEngineSound() const { return m_data && m_data->hasEngineSound; }
const EngineSound& RaceDescription::GetEngineSound() const {
  return HasEngineSound() ? m_data->engineSound : kNoEngineSound;
}
bool RaceDescription::HasSlowMotion() const { return m_data && m_data->hasSlowMotion; }
const SlowMotion& RaceDescription::GetSlowMotion() const {
  return HasSlowMotion() ? m_data->slowMotion : kNoSlowMotion;
}
// An index outside 0..13, or no loaded description, gives the empty name.
const Hash& RaceDescription::GetCarSound(s32 index) const {
  if (!m_data || index < 0 || index >= RACE_CAR_SOUNDS) return kNoName;
  return m_data->carSounds[index];
}
