#pragma once
// Car bodies (type 6): a compound of a box chassis and four sphere wheels,
// driven by an Engine (torque curve and gearbox) through a single-track
// tyre model with a front and a rear axle.
//
// The physics layer knows no actors: what the car body needs of its car
// (the model's part meshes and levels of detail, the scene box, the
// exchange flags, the transform node, where the wheel check writes the
// ground clearance) comes through CarModel, which the scene's car
// implements. A model of class id 0 has no model parts: the body is the
// scene box alone, without wheels, and the drive step takes its control
// word from the caller.
//
// Per frame the car's logic calls Drive (controls to throttle, brakes,
// steering, engine speed and axle traction); the world update then runs the
// overrides (MassCarStep.cpp): wheel check, tyre forces and air control
// before the totals, the car's terrain contact and response, drag, and at
// the end WriteBack (wheel spin, ground following, the drawn tilt).
//
// Units: 256 units to the metre; a speed in units per second times
// 0.0140625 is km/h; 2511.36 units/s^2 is one g.
//
// Terrain: the wheel check and the ground following read the current
// terrain (the world's when none is current). Ground triangles carry
// ground-class bits (material & 0xFF0); walls carry a surface-class bit
// (material & 0xF) and no ground-class bit: an impact on them drops the
// engine to idle. Torque curves are in N.m (the drive step scales them by
// 65536 to world units). A world that carries cars wants gravity 1 g.
//
// Drive runs only with a torque curve and a ratio for every gear from 0 to
// the gear count (HasDrivetrain); a gear outside the table has ratio 0.
#include <memory>

#include "engine/physics/MassCompound.h"

class RMesh;
struct RPivot;

// What a car body reads of its car. Part indices follow the vehicle's part
// table: 0 body, 1 and 2 front wheels, 3 and 4 rear wheels, 5 to 8 extras.
class CarModel {
 public:
  virtual ~CarModel() = default;
  // The actor class id (11 for a car); 0 means no model parts.
  virtual u32 GetCarClassId() const = 0;
  // The node the body follows and writes its pose to.
  virtual RPivot* GetCarNode() = 0;
  // Levels of detail of a model part (0 for none).
  virtual int GetPartLodCount(int part) const = 0;
  // The part's mesh of that level when it exists and has primitives.
  virtual RMesh* GetPartMesh(int part, int level) const = 0;
  // Where the part sits in the vehicle's frame.
  virtual RVector GetPartPosition(int part) const = 0;
  // The actor's previous position: the tilt step stores the node's
  // position there before it writes the new pose; wheel spin reads it.
  virtual RVector GetPrevPosition() const = 0;
  virtual void SetPrevPosition(const RVector& p) = 0;
  // The actor's scene box (corner x, y, z, size x, y, z) or null.
  virtual const f32* GetSceneBox() const = 0;
  // The car's exchange flags (controls) now and in the previous frame.
  virtual u16 GetExchangeFlags() const = 0;
  virtual u16 GetPrevExchangeFlags() const = 0;
  // The wheel check's ground clearance (520093696 with no wheel down).
  virtual void SetGroundClearance(f32 clearance) = 0;
  // Draws a model part at its position at that level (the vehicle's
  // DrawPart); used for the extras.
  virtual void DrawModelPart(int part, int level) = 0;
};

// One point of a torque curve.
struct TorquePoint {
  u16 rpm;
  u16 unused;
  f32 torque;  // N.m
};

// Torque curve and gearbox.
class Engine {
 public:
  enum Mode : u8 { MANUAL = 0, MANUAL_AUTO_DOWN = 1, AUTOMATIC = 2, AUTOMATIC_HOLD = 3 };
  // Buttons of UpdateGear (the car's control bits).
  enum : u32 { SHIFT_UP = 0x40, SHIFT_DOWN = 0x80, BRAKE = 0x10 };

  Engine();

  // Copies the curve: the points from the first up to maximum, ending at
  // the first point of rpm 0. Refuses (false, one LogError naming label,
  // curve unchanged) an empty curve and one whose rpm does not rise
  // strictly. The cached index becomes 0.
  bool Set(const TorquePoint* points, u32 maximum, const char* label = "engine");
  // Ratios for gears 0..count (count + 1 values, count 1 to 127); false
  // (logged, table unchanged) otherwise.
  bool SetGears(const f32* ratios, s32 count, const char* label = "engine");
  // A curve and a ratio per gear: the drive step may run.
  bool HasDrivetrain() const { return m_points && m_ratios; }

  // Torque at rpm, linear between points: the first point's below the
  // curve, 0 above it; 0 without a curve.
  f32 GetTorque(u32 rpm);
  f32 GetTorqueScaled(u32 rpm) { return GetTorque(rpm) * 1.5258789e-05f; }
  f32 GetTorqueLbFtScaled(u32 rpm) { return GetTorque(rpm) * 1.1254303e-05f; }
  // 1 outside the curve's rpm range, else GetTorque.
  f32 TorqueFactor(u32 rpm);
  // Each point's torque times other's TorqueFactor at that point's rpm.
  void ScaleCurve(Engine& other);
  f32 MaxTorque() const;
  f32 MinTorque() const;
  static f32 Power(f32 torque, f32 rpm) { return rpm * torque * 0.00019040366f; }
  f32 MaxPower() const;
  f32 MaxTorqueOrPower() const;
  f32 MinTorqueOrPower() const;

  // One gearbox step of dt seconds with the control buttons; 0 while
  // shifting or in neutral (the drive step then drops the throttle).
  int UpdateGear(u32 buttons, f32 dt);

  // The ratio of a gear, 0 outside the table.
  f32 GetRatio(s32 gear) const;
  s8 GetGear() const { return m_gear; }
  void SetGear(s8 gear) { m_gear = gear; }
  s8 GetNextGear() const { return m_nextGear; }
  void SetNextGear(s8 gear) { m_nextGear = gear; }
  s8 GetGearCount() const { return m_gearCount; }
  u8 GetMode() const { return m_mode; }
  void SetMode(u8 mode) { m_mode = mode; }
  void SetShiftTimes(f32 down, f32 up) {
    m_downTime = down;
    m_upTime = up;
  }
  f32 GetDownshiftTime() const { return m_downTime; }
  f32 GetUpshiftTime() const { return m_upTime; }
  f32 GetRpm() const { return m_rpm; }
  void SetRpm(f32 rpm) { m_rpm = rpm; }
  f32 GetShiftTimer() const { return m_shiftTimer; }
  void SetShiftTimer(f32 t) { m_shiftTimer = t; }
  u8 GetPointCount() const { return m_count; }
  const TorquePoint& GetPoint(u32 i) const { return m_points[i]; }
  u8 GetCachedIndex() const { return m_cached; }
  // First and last point's rpm (0 without a curve).
  u32 MinRpm() const { return m_count ? m_points[0].rpm : 0u; }
  u32 MaxRpm() const { return m_count ? m_points[m_count - 1].rpm : 0u; }

 private:
  std::unique_ptr<f32[]> m_ratios;
  s8 m_gear = 0;
  s8 m_nextGear = 0;
  s8 m_gearCount = 0;
  u8 m_mode = AUTOMATIC;
  f32 m_downTime = 0.0f;
  f32 m_upTime = 0.0f;
  std::unique_ptr<TorquePoint[]> m_points;
  f32 m_rpm = 0.0f;
  u8 m_count = 0;
  u8 m_cached = 0;
  f32 m_shiftTimer = 0.0f;
};

// What a car's body carries for drawing: the renderer's override word (the
// material tint, BlueRoses::SetTint) the car's body, wheels and extras are
// drawn with (its lights never). Not owned by the body.
struct CarRenderRecord {
  u32 tint = 0;
};

class MassCar : public MassCompound {
 public:
  // Status word.
  enum : u16 {
    CAR_WHEELS_UP = 0xF,  // bit i: wheel i off the ground
    CAR_SKID = 0x10,
    CAR_SLOWMO = 0x80,  // set by the car logic; scales several forces
    CAR_AIRBORNE = 0x100,
    CAR_UPSIDE_DOWN = 0x200,
    CAR_NITRO = 0x400,
    CAR_HANDBRAKE = 0x800
  };
  // status0: hard terrain response.
  enum : u16 { CAR_HARD_RESPONSE = 0x100 };
  // Control word bits.
  enum : u32 {
    CTRL_LEFT = 0x1,    // steer to positive angles
    CTRL_RIGHT = 0x2,   // steer to negative angles (wins)
    CTRL_THROTTLE = 0x8,
    CTRL_BRAKE = 0x10,
    CTRL_HANDBRAKE = 0x20,
    CTRL_SHIFT_UP = 0x40,
    CTRL_SHIFT_DOWN = 0x80,
    CTRL_AIR_DOWN = 0x2000,  // airborne: heavier, nose down
    CTRL_AIR_UP = 0x4000     // airborne: lighter, nose up
  };
  // Driven axle.
  enum : u8 { DRIVE_FRONT = 1, DRIVE_REAR = 2, DRIVE_BOTH = 3 };

  MassCar();
  ~MassCar() override;

  // Set-up for a car (defaults, chassis box and four wheels from the
  // model's parts, or the scene box alone for class id 0). A model without
  // a body mesh (or without a scene box) leaves the body with the defaults,
  // no parts.
  void Init(CarModel* model);
  CarModel* GetModel() const { return m_model; }
  // Clears the drive state; jump gap 1280, ground gap limit 512.
  void Reset();
  // Placed at the node, drive state cleared, neutral, no shift pending.
  void ResetAt(const RPivot& node);
  // (jump gap, ground gap limit): 1 (1280, 512), 2 (3840, 256), else (256, 768).
  void SetModeParams(int mode);
  void SetupAxles(bool fromWheels);
  void SetSkid();
  // For a wheel touching the terrain: the owner's world rotation with the
  // wheel's best contact point lifted 25.6 along its up row.
  bool GetWheelContact(int wheel, RMatrix& out) const;
  void PrintDebug() const;

  // The drive step (see MassCarStep.cpp): control word (for a model of
  // class id 0), steering command (non-zero sets the angle to
  // -command x 0.4712389), minimum speed, skid step, time step.
  void Drive(u32 control, f32 steer, f32 minSpeed, u32 skidStep, f32 dt);

  // Wheel spin from the owner's motion, steering smoothing.
  void RefreshWheelsRot();
  // Wheel 1..4 at a level (GL matrix stack, mesh queued at priority 0).
  void DrawWheel(int wheel, int level);
  // The model's extras (parts 5 to 8).
  void DrawExtras(int level);
  // Queues the body mesh when the chassis part exists.
  void DrawIfBody(RMesh* mesh);

  // ---- overrides (MassCarStep.cpp) ----
  void RefreshShape(int transform, int keepPrevious) override;
  void PreIntegrate() override;
  int CollideTerrain(const RTerrain* terrain) override;
  void RespondTerrain() override;
  void ApplyDrag() override;
  void WriteBack() override;
  int CollideSphere(MassCenter* other) override;
  int CollideBox(MassCenter* other) override;
  int CollideCylinder(MassCenter* other) override;
  int CollideCarBody(MassCenter* other) override;
  int CollideCarPart(MassCenter* other) override;
  // Steps of PreIntegrate and WriteBack.
  void CheckWheels();
  void FollowGround();
  void UpdateTilt();

  // ---- state ----
  Engine& GetEngine() { return m_engine; }
  const Engine& GetEngine() const { return m_engine; }
  u16 GetStatus() const { return m_status; }
  void SetStatus(u16 s) { m_status = s; }
  bool TestStatus(u16 bits) const { return (m_status & bits) != 0; }
  // Bit 0x100 (airborne) also sets body flag 0x20000 off, clearing it on.
  void SetStatusBits(u16 bits, bool on);
  u16 GetWheelsUp() const { return m_status & CAR_WHEELS_UP; }
  u16 GetStatus0() const { return m_status0; }
  void SetStatus0(u16 s) { m_status0 = s; }
  bool IsSkidding() const { return (m_status & CAR_SKID) != 0; }
  bool IsUpsideDown() const { return (m_status & CAR_UPSIDE_DOWN) != 0; }
  bool IsHandbrake() const { return (m_status & CAR_HANDBRAKE) != 0; }
  bool IsAirborne() const { return (m_status & CAR_AIRBORNE) != 0; }
  // The car logic's copies of the previous frame's status and gear.
  u16 GetPrevStatus() const { return m_prevStatus; }
  void SetPrevStatus(u16 s) { m_prevStatus = s; }
  s8 GetPrevGear() const { return m_prevGear; }
  void SetPrevGear(s8 g) { m_prevGear = g; }
  u32 GetLogicWord() const { return m_logicWord; }
  void SetLogicWord(u32 w) { m_logicWord = w; }
  // The render record (null: none); kept through resets.
  const CarRenderRecord* GetRenderRecord() const { return m_renderRecord; }
  void SetRenderRecord(const CarRenderRecord* record) { m_renderRecord = record; }

  u8 GetDrive() const { return m_drive; }
  void SetDrive(u8 d) { m_drive = d; }
  f32 GetSpeed() const { return m_speed; }
  void SetSpeed(f32 s) { m_speed = s; }
  f32 GetYawRate() const { return m_yawRate; }
  void SetYawRate(f32 w) { m_yawRate = w; }
  f32 GetSteering() const { return m_steer; }
  void SetSteering(f32 a) { m_steer = a; }
  f32 GetSmoothedSteering() const { return m_steerSmooth; }
  f32 GetThrottle() const { return m_throttle; }
  void SetThrottle(f32 t) { m_throttle = t; }
  f32 GetFrontTraction() const { return m_tractionF; }
  f32 GetRearTraction() const { return m_tractionR; }
  f32 GetSkidTimer() const { return m_skidTimer; }
  void SetSkidTimer(f32 t) { m_skidTimer = t; }
  f32 GetJumpGap() const { return m_jumpGap; }
  f32 GetGroundGapLimit() const { return m_gapLimit; }
  f32 GetWheelSpeed() const { return m_wheelSpeed; }
  f32 GetWheelForce() const { return m_wheelForce; }
  f32 GetWheelRotFront() const { return m_wheelRotF; }
  f32 GetWheelRotRear() const { return m_wheelRotB; }
  f32 GetWheelRateFront() const { return m_wheelRateF; }
  f32 GetWheelRateRear() const { return m_wheelRateB; }
  f32 GetTiltLift() const { return m_tiltLift; }
  f32 GetTiltRoll() const { return m_tiltRoll; }
  f32 GetTiltPitch() const { return m_tiltPitch; }
  f32 GetAirPitch() const { return m_airPitch; }
  f32 GetAirPitchControl() const { return m_airPitchCtrl; }
  f32 GetWheelRadius() const { return m_wheelRadius; }
  f32 GetWheelbase() const { return m_wheelbase; }
  f32 GetFrontDistance() const { return m_front.distance; }
  f32 GetRearDistance() const { return m_rear.distance; }
  f32 GetBrakeForce() const { return m_brakeForce; }
  f32 GetHandbrakeForce() const { return m_handbrakeForce; }
  f32 GetSteerSpeed() const { return m_steerSpeed; }
  void SetBrakeSteer(const f32 values[4]);
  u16 GetControl() const { return m_control; }
  // Control word from the model's exchange flags when its class id is not
  // 0, else from *word (nothing for null).
  void UpdateControl(const u16* word);
  // Press and release edges of the model's exchange flags.
  bool Pressed(u16 mask) const;
  bool Released(u16 mask) const;
  // Momentum = mass x v.
  void SetCarVelocity(const RVector& v);
  f32 GetForwardSpeed() const;
  bool OnGround() const;
  // Wheel i's (0..3) body position; false without that wheel.
  bool GetWheelPosition(int i, RVector& out) const;
  MassCenter* GetWheelBody(int i) const;
  const RVector& GetMeanWheelOffset() const { return m_meanWheel; }
  // Crash helpers of the car logic: momenta scaled, an impulse at a world
  // point, an angular momentum added.
  void ScaleMotion(f32 k);
  void ApplyImpulse(const RVector& point, const RVector& impulse);
  void AddSpin(const RVector& angularMomentum);

 private:
  struct Axle {
    f32 distance;
    f32 load;  // kept, not read
    f32 grip;
    f32 cornering;
  };
  bool HasWheels() const;
  // The chassis's test of a pair slot against target; the contact goes to
  // this car and other (target is other, or other's chassis).
  int CollideChassis(MassCenter* other, MassCenter* target, int slot);
  u16 OwnerFlags() const;
  // Body rotation from q (matrix, inertia), shape refreshed.
  void ApplyQuat(const RQuat& q);

  CarModel* m_model = nullptr;
  Engine m_engine;
  u8 m_drive = DRIVE_REAR;
  f32 m_brakeForce = 11161600.0f;
  f32 m_handbrakeForce = 1664000.0f;
  f32 m_steerSpeed = 4.1887903f;
  f32 m_steerSpeed2 = 18.151426f;  // kept, not read
  Axle m_front = {345.6f, 1.65f, 1.48f, -2.0f};
  Axle m_rear = {345.6f, 1.8f, 1.58f, -2.0f};
  f32 m_wheelbase = 691.2f;
  f32 m_wheelRadius = 81.152f;
  u16 m_status0 = 0;
  u16 m_status = 0;
  u16 m_prevStatus = 0;
  s8 m_prevGear = 0;
  // drive state
  f32 m_speed = 0.0f, m_yawRate = 0.0f, m_tractionF = 0.0f, m_tractionR = 0.0f, m_throttle = 0.0f, m_steer = 0.0f;
  f32 m_skidTimer = 0.0f, m_jumpGap = 1280.0f, m_gapLimit = 512.0f;
  f32 m_wheelSpeed = 0.0f, m_wheelForce = 0.0f, m_steerSmooth = 0.0f;
  f32 m_wheelRotF = 0.0f, m_wheelRotB = 0.0f, m_wheelRateF = 0.0f, m_wheelRateB = 0.0f;
  f32 m_tiltLift = 0.0f, m_tiltRoll = 0.0f, m_tiltPitch = 0.0f;
  f32 m_airPitch = 0.0f, m_airPitchCtrl = 0.0f, m_airPitchSum = 0.0f;
  u32 m_logicWord = 0;
  const CarRenderRecord* m_renderRecord = nullptr;
  RVector m_meanWheel = {0.0f, 0.0f, 0.0f};
  u16 m_control = 0;
};
