// The hidraw transport: node order and the refusals of a closed transport.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/device/HidRawTransport.h"
#include "tests/support/TempDir.h"

namespace {

TEST(HidRawTransportTest, NodesComeInNumberOrder) {
  TempDir dir;
  for (const char* name : {"hidraw10", "hidraw2", "hidraw0", "hidrawX", "hidraw", "hidraw1a", "tty0"})
    std::ofstream(dir.path + "/" + name).put('x');
  const std::vector<std::string> nodes = HidRawTransport::ListNodes(dir.path.c_str());
  EXPECT_EQ(nodes, (std::vector<std::string>{dir.path + "/hidraw0", dir.path + "/hidraw2", dir.path + "/hidraw10"}));
  EXPECT_TRUE(HidRawTransport::ListNodes((dir.path + "/missing").c_str()).empty());
}

TEST(HidRawTransportTest, ClosedTransportRefusesEverything) {
  HidRawTransport t;
  u8 buffer[22] = {0x11};
  u32 n = 7;
  EXPECT_FALSE(t.IsOpen());
  EXPECT_FALSE(t.Read(buffer, sizeof(buffer), &n, 0));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(t.Write(buffer, sizeof(buffer)));
  EXPECT_FALSE(t.Close());
  EXPECT_EQ(HidRawTransport::GetWriteMethod(), -1);  // nothing written: no method chosen
  // No device answers to ids nothing uses.
  EXPECT_FALSE(t.Open(0xFFFF, 0xFFFE, 0));
  EXPECT_FALSE(t.IsOpen());
}

}  // namespace
