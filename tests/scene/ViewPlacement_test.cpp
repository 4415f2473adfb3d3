// The camera placed by an actor (View::SetFromObject): the node that places
// the actor is the scene's answer, installed by the scene's start-up.
#include <gtest/gtest.h>

#include "engine/render/RPivot.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"

namespace {

// An actor's node places the camera as it is: rotation rows taken without
// orthonormalisation (SetFromNode would make them unit length), the eye at
// the node, the look-at point at the eye and the view matrix updated;
// targets and parameters stay.
TEST(ViewPlacement, SetFromObjectTakesTheActorsNodeAsItIs) {
  View view_;
  view_.Init(nullptr);
  Actor placed(nullptr);
  RPivot& node = placed.GetTransform();
  node.world.Identity();
  node.world.m[0] = 2.0f;  // a scaled x axis
  node.world.m[4] = 0.0f;  // y axis turned onto z
  node.world.m[5] = 1.0f;
  node.world.m[7] = -1.0f;
  node.world.m[8] = 0.0f;
  node.world.SetTranslation(10.0f, 20.0f, 30.0f);
  const f32 target[3] = {1, 2, 3};
  view_.SetTarget(target, nullptr);
  view_.data.dolly = 123.0f;

  view_.SetFromObject(&placed);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(view_.cameraMatrix.m[i], node.world.m[i]) << i;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(view_.cameraMatrix.t[i], node.world.t[i]) << i;
  EXPECT_EQ(view_.lookAt.x, 10.0f);
  EXPECT_EQ(view_.lookAt.z, 30.0f);
  EXPECT_EQ(view_.targetPosition, target);
  EXPECT_EQ(view_.data.dolly, 123.0f);
  RMatrix expected;
  expected.SetInverseOrtho(node.world);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(view_.viewMatrix.t[i], expected.t[i]) << i;

  // SetFromNode on the same node makes the rows unit length.
  View other;
  other.Init(nullptr);
  other.SetFromNode(&node);
  EXPECT_FLOAT_EQ(other.cameraMatrix.m[0], 1.0f);

  // Nothing to take: the camera stays.
  view_.SetFromObject(nullptr);
  EXPECT_EQ(view_.cameraMatrix.m[0], 2.0f);
  EXPECT_EQ(view_.cameraMatrix.t[1], 20.0f);
}

}  // namespace
