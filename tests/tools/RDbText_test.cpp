/*
 * Exercises RDbText, which reads a text source of bracketed records and "<type> <key> = <value>"
 * lines into a binary store image, and lists a loaded RDb back as text. Sources go through Parse
 * and then Build (or CompileRdb), and the image is loaded into an RDb with LoadRdb. Listings come
 * from RDbText::Dump and must parse and build back to the very same image bytes. Parse gathers
 * every problem as a "file:line: reason" string in Errors() and returns false, and Build is only
 * called after Parse has succeeded. Revision settings (SetRevision, OmitRevision) are made on a
 * fresh RDbText before Parse.
 */
#include "tools/lib/RDbText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/RDb.h"
#include "engine/core/HostFile.h"
#include "tests/core/RDbTestData.h"

namespace {

// Covers each value syntax once: named types, bare numeric codes such as "1" and "28", and
// "raw:<code>" followed by hex bytes. "[#DEADBEEF]" and "#00000001" name a record and a key by
// hash instead of by text. "string e =" with nothing after the "=" must still yield a key.
const char kSource[] =
    "; every value syntax\n"
    "[Things]\n"
    "float f = -1.5\n"
    "1 code1 = 3\n"
    "distance d = 1e3\n"
    "u8 a = 0xFF\n"
    "s8 s = -128\n"
    "byte b = 200\n"
    "bool yes = true\n"
    "bool no = false\n"
    "u16 w = 65535\n"
    "int i = -2147483648\n"
    "s32 u = 0xFFFFFFFF\n"
    "color c1 = 0x11223344\n"
    "color c2 = 1, 2, 3, 255\n"
    "vec3 v = 1 2.5 -3\n"
    "28 box = 0.5, 0.25\n"
    "link l = Words 7\n"
    "name n = AI_Wind\n"
    "hash h = \"Spaced Name\"\n"
    "string t = plain text, with \"quotes\" inside\n"
    "text q = \"  kept  \"\n"
    "string e =\n"
    "raw:99 r = 00 ff 10\n"
    "[#DEADBEEF]\n"
    "s32 #00000001 = 5\n";

// Copies the four bytes with memcpy, so the value needs no alignment; the word comes out in host
// byte order.
u32 U32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

// Each Get<T, code> call passes a fallback as its third argument. The bool checks use 9, so a key
// that is not found would read 9 and fail instead of passing as 0 or 1.
TEST(RDbText, ValuesAreLaidOutAsTheirCodesSay) {
  RDb db;
  ASSERT_TRUE(LoadRdb(db, CompileRdb(kSource)));
  auto key = [&](const char* k) { return db.GetKey(k, "Things"); };
  EXPECT_EQ((db.Get<f32, 2>("f", "Things", 0)), -1.5f);
  EXPECT_EQ(key("f")->type, 2);
  EXPECT_EQ(key("code1")->type, 1);
  EXPECT_EQ((db.Get<f32, 5>("d", "Things", 0)), 1000.0f);
  EXPECT_EQ((db.Get<u8, 7>("a", "Things", 0)), 255);
  EXPECT_EQ((db.Get<s8, 11>("s", "Things", 0)), -128);
  EXPECT_EQ(key("b")->value[0], 200);
  EXPECT_EQ((db.Get<bool, 14>("yes", "Things", 9)), 1);
  EXPECT_EQ((db.Get<bool, 14>("no", "Things", 9)), 0);
  EXPECT_EQ((db.Get<u16, 8>("w", "Things", 0)), 65535);
  EXPECT_EQ((db.Get<s32, 9>("i", "Things", 0)), INT32_MIN);
  // Hex is taken as a bit pattern even for a signed type, so 0xFFFFFFFF reads back as -1;
  // 0x100000000 is still refused for s32 (see the bad-line cases).
  EXPECT_EQ((db.Get<s32, 13>("u", "Things", 0)), -1);
  EXPECT_EQ(U32(key("c1")->value), 0x11223344u);
  EXPECT_EQ(U32(key("c2")->value), 0xFF030201u);  // red in the low byte
  const RDb::KeyRef v = key("v");
  // A vec3 is three f32 values, 3 * 4 = 12 bytes, in x y z order.
  ASSERT_EQ(v->size, 12);
  f32 vec[3];
  std::memcpy(vec, v->value, 12);
  EXPECT_EQ(vec[1], 2.5f);
  EXPECT_EQ(vec[2], -3.0f);
  // The bare code 28 takes a list of floats, and the size follows the count: two floats, 2 * 4 = 8
  // bytes.
  EXPECT_EQ(key("box")->size, 8);
  const RDb::KeyRef l = key("l");
  // A link image is 38 bytes: the table name NUL-terminated from byte 0, its Hash::Compute value
  // at byte 32, and the 16-bit row id, low byte first, at byte 36; 32 + 4 + 2 = 38.
  ASSERT_EQ(l->size, 38);
  EXPECT_STREQ(reinterpret_cast<const char*>(l->value), "Words");
  EXPECT_EQ(U32(l->value + 32), Hash::Compute("Words"));
  EXPECT_EQ(l->value[36] | l->value[37] << 8, 7);
  const RDb::KeyRef n = key("n");
  // A name image is 36 bytes with the text in the first 32. "AI_Wind" has 7 characters, so bytes 7
  // through 31 (terminator and padding) must all be zero.
  ASSERT_EQ(n->size, 36);
  for (int i = 7; i < 32; ++i) EXPECT_EQ(n->value[i], 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(key("h")->value), "Spaced Name");
  // An unquoted string keeps everything after the "=", commas and inner quotes included; "q" is
  // wrapped wholly in quotes, loses them and keeps its blanks.
  EXPECT_STREQ(db.GetString("t", "Things", nullptr), "plain text, with \"quotes\" inside");
  EXPECT_STREQ(db.GetString("q", "Things", nullptr), "  kept  ");
  // The key exists and holds the empty text; a missing key would return the nullptr fallback and
  // fail STREQ.
  EXPECT_STREQ(db.GetString("e", "Things", nullptr), "");
  const RDb::KeyRef r = key("r");
  ASSERT_EQ(r->size, 3);
  EXPECT_EQ(r->type, 99);
  EXPECT_EQ(r->value[1], 0xFF);
  // Raw hashes name records and keys directly.
  const RDb::Record* raw = db.FindRecordByHash(0xDEADBEEF);
  ASSERT_NE(raw, nullptr);
  ASSERT_NE(raw->FindKeyByHash(1), nullptr);
}

// Walks the raw image: a u32 record count at offset 0, then one 16-byte entry per record (hash at
// +0, offset of its first key entry at +4, key count at +12), then 12-byte key entries (hash at
// +0, value offset at +4). A strict less-than between neighbours also rules out duplicate hashes,
// and comparing u32 values makes the order unsigned.
TEST(RDbText, RecordsAndKeysAreSortedByUnsignedHashWithValuesAligned) {
  std::vector<u8> img = CompileRdb(kSource);
  u32 n = Get32At(img, 0);
  ASSERT_EQ(n, 3u);  // Things, the raw record and FILE_INFO
  u32 previous = 0;
  for (u32 i = 0; i < n; ++i) {
    u32 h = Get32At(img, 4 + 16 * i);
    if (i) {
      EXPECT_LT(previous, h);
    }
    previous = h;
    u32 first = Get32At(img, 4 + 16 * i + 4), count = Get32At(img, 4 + 16 * i + 12);
    u32 prevKey = 0;
    for (u32 j = 0; j < count; ++j) {
      u32 kh = Get32At(img, first + 12 * j);
      if (j) {
        EXPECT_LT(prevKey, kh);
      }
      prevKey = kh;
      EXPECT_EQ(Get32At(img, first + 12 * j + 4) % 4, 0u);
    }
  }
}

// In order: a source without __rev gets revision 1; a source __rev of 3 is kept; SetRevision(7,
// true) overrides that 3; a FILE_INFO record without __rev still gets 1; OmitRevision writes none,
// which GetRevision reads as 0.
TEST(RDbText, RevisionIsWrittenUnlessTheSourceHasOneOrNoneIsWanted) {
  struct Case {
    const char* source;
    int mode;  // 0 default, 1 forced 7, 2 omitted
    s32 revision;
  };
  const Case cases[] = {
      {"[A]\nu8 x = 1\n", 0, 1},
      {"[FILE_INFO]\ns32 __rev = 3\n", 0, 3},
      {"[FILE_INFO]\ns32 __rev = 3\n", 1, 7},
      {"[FILE_INFO]\nstring Note = x\n", 0, 1},
      {"[A]\nu8 x = 1\n", 2, 0},
  };
  for (const Case& c : cases) {
    RDbText text;
    if (c.mode == 1) text.SetRevision(7, true);
    if (c.mode == 2) text.OmitRevision();
    ASSERT_TRUE(text.Parse(c.source, std::strlen(c.source), "rev.txt"));
    std::vector<u8> img;
    ASSERT_TRUE(text.Build(img));
    RDb db;
    ASSERT_TRUE(LoadRdb(db, img));
    EXPECT_EQ(db.GetRevision(), c.revision) << c.source << c.mode;
  }
}

TEST(RDbText, EveryBadLineIsReportedWithFileAndLine) {
  struct Case {
    const char* line;
    const char* reason;
  };
  // Range limits by type: 256 for u8, 128 for s8, -1 for u16, 2^32 for s32, and 1e39 beyond the
  // f32 range. 70000 does not fit a 16-bit row id. The 34-character name exceeds the 31 characters
  // that fit before the terminator in 32 bytes.
  const Case cases[] = {
      {"u8 x = 1", "outside a record"},
      {"[Broken", "must end with ']'"},
      {"[]", "bad record name"},
      {"nonsense line", "expected"},
      {"u8 x y = 1", "expected '<type> <key> = <value>'"},
      {"widget x = 1", "unknown type 'widget'"},
      {"300 x = 1", "unknown type '300'"},
      {"u8 x = 256", "bad value"},
      {"s8 x = 128", "bad value"},
      {"u16 x = -1", "bad value"},
      {"s32 x = 0x100000000", "bad value"},
      {"float x = 1.5abc", "bad value"},
      {"float x = 1e39", "bad value"},
      {"bool x = maybe", "bad value"},
      {"color x = 1 2 3", "bad value"},
      {"color x = 1 2 3 256", "colour parts"},
      {"vec3 x = 1 2", "bad value"},
      {"vec3 x = 1 2 z", "not a float"},
      {"link x = Words", "table name and a row id"},
      {"link x = Words 70000", "table name and a row id"},
      {"name x = ThisNameIsMuchTooLongForAHashImage", "longer than 31"},
      {"raw:7 x = 0", "odd number"},
      {"raw:7 x = zz", "hex"},
      {"29 x = 1 two", "not a float"},
      {"u8 First = 2", "repeats 'First' of line 2"},
      {"u8 #zz = 2", "bad key name"},
      // Raw values the loader would refuse.
      {"raw:35 x = 616263", "text without terminator"},
      {"raw:35 x =", "text without terminator"},
      {"raw:36 x = 00", "name image too short"},
      {"raw:37 x = 7878787878787878787878787878787878787878787878787878787878787878 00000000",
       "without terminator"},
      {"raw:34 x = 576f72647300000000000000000000000000000000000000000000000000000000000000",
       "link too short"},
  };
  for (const Case& c : cases) {
    // The first case stands before any record; the others on line 3.
    const bool outside = std::strcmp(c.line, "u8 x = 1") == 0;
    std::string source = std::string(outside ? "" : "[R]\nu8 First = 1\n") + c.line +
                         "\n[Next]\nu8 ok = 1\n";
    int expectedLine = outside ? 1 : 3;
    RDbText text;
    EXPECT_FALSE(text.Parse(source.data(), source.size(), "bad.txt")) << c.line;
    ASSERT_EQ(text.Errors().size(), 1u) << c.line;
    const std::string& e = text.Errors()[0];
    EXPECT_EQ(e.rfind("bad.txt:" + std::to_string(expectedLine) + ": ", 0), 0u) << e;
    EXPECT_NE(e.find(c.reason), std::string::npos) << e;
  }
  // A repeated record, and several errors in one text.
  const char twice[] = "[A]\n[a]\nfoo\n";
  RDbText text;
  EXPECT_FALSE(text.Parse(twice, std::strlen(twice), "two.txt"));
  ASSERT_EQ(text.Errors().size(), 2u);
  EXPECT_NE(text.Errors()[0].find("two.txt:2: record 'a' repeats 'A' of line 1"), std::string::npos);
  EXPECT_EQ(text.Errors()[1].rfind("two.txt:3: ", 0), 0u);
}

// Round trip twice. Dump without names lists records and keys by hash, though FILE_INFO and __rev
// still appear by name. Dump with the parsed source as names restores "[Things]" and the key
// names. Either listing must build the same bytes as the source, revision record included.
TEST(RDbText, ListingCompilesBackToTheSameImage) {
  std::vector<u8> img = CompileRdb(kSource);
  RDb db;
  ASSERT_TRUE(LoadRdb(db, img));
  RDbText names;
  ASSERT_TRUE(names.Parse(kSource, std::strlen(kSource), "names.txt"));
  for (const RDbText* withNames : {static_cast<const RDbText*>(nullptr), static_cast<const RDbText*>(&names)}) {
    std::string listing;
    RDbText::Dump(db, withNames, listing);
    RDbText again;
    ASSERT_TRUE(again.Parse(listing.data(), listing.size(), "listing.txt")) << listing;
    std::vector<u8> img2;
    ASSERT_TRUE(again.Build(img2));
    EXPECT_EQ(img, img2) << listing;
    if (withNames) {
      EXPECT_NE(listing.find("[Things]"), std::string::npos);
      EXPECT_NE(listing.find("link l = Words 7"), std::string::npos);
      EXPECT_NE(listing.find("color c2 = 0xFF030201"), std::string::npos);
    } else {
      EXPECT_NE(listing.find("[FILE_INFO]\ns32 __rev = 1"), std::string::npos);
      EXPECT_NE(listing.find("[#DEADBEEF]"), std::string::npos);
    }
  }
}

// Builds a record by hand with two values the text syntax cannot write: a string code holding a
// line break, and a float code holding 3 bytes. Keys are sorted by hash before AddRecord, the
// order compiled records have. Dump must then fall back to "raw:<code> #<hash> = <hex>" for both.
TEST(RDbText, ValuesTheSyntaxCannotCarryAreListedRaw) {
  RDb db;
  RDb::Record rec;
  RDb::Key* k = rec.keys.AddNew();
  k->hash = Hash::Compute("multi");
  // The length 4 includes the terminator, so the listed hex ends in 00.
  k->SetValue("a\nb", 4, 35);
  k = rec.keys.AddNew();
  k->hash = Hash::Compute("odd");
  k->SetValue("xyz", 3, 2);  // a float of 3 bytes
  std::sort(rec.keys.begin(), rec.keys.end(),
            [](const RDb::Key& a, const RDb::Key& b) { return a.hash < b.hash; });
  db.AddRecord(&rec, "R");
  std::string listing;
  RDbText::Dump(db, nullptr, listing);
  EXPECT_NE(listing.find("raw:35 #"), std::string::npos) << listing;
  EXPECT_NE(listing.find(" = 610a6200"), std::string::npos) << listing;
  EXPECT_NE(listing.find("raw:2 #"), std::string::npos) << listing;
}

// TypeFromName takes a type name or a decimal code; "string" and "text" both map to 35, and an
// empty or negative text fails. TypeName goes the other way and returns nullptr for a code with no
// name, such as 31.
TEST(RDbText, TypeNames) {
  u8 code = 0;
  EXPECT_TRUE(RDbText::TypeFromName("string", code));
  EXPECT_EQ(code, 35);
  EXPECT_TRUE(RDbText::TypeFromName("text", code));
  EXPECT_EQ(code, 35);
  EXPECT_TRUE(RDbText::TypeFromName("37", code));
  EXPECT_EQ(code, 37);
  EXPECT_FALSE(RDbText::TypeFromName("", code));
  EXPECT_FALSE(RDbText::TypeFromName("-1", code));
  EXPECT_STREQ(RDbText::TypeName(35), "string");
  EXPECT_STREQ(RDbText::TypeName(13), "s32");
  EXPECT_EQ(RDbText::TypeName(31), nullptr);
}

}  // namespace

namespace {

// The source of one key line, compiled alone in a record.
bool CompileKeyLine(const std::string& line, RDb& db, std::string* error) {
  RDbText text;
  const std::string source = "[R]\n" + line + "\n";
  const bool ok = text.Parse(source.data(), source.size(), "line.txt");
  if (!ok && error) *error = text.Errors().empty() ? "" : text.Errors()[0];
  std::vector<u8> image;
  // && short-circuits, so Build and LoadRdb run only after a clean parse. Only the first parse
  // error is passed on, and a failing Build or LoadRdb leaves error as it was.
  return ok && text.Build(image) && LoadRdb(db, image);
}

}  // namespace

// A ";" outside quotes ends the value, with or without a blank before it. Worked words: "color 255
// 128 0 255" puts red in the low byte, 0xFF0080FF; raw "0a 0b ff 00" reads as 0x00FF0B0A; -5 as
// s32 is 0xFFFFFFFB.
TEST(RDbText, ACommentMayFollowAnyValueOutsideQuotes) {
  struct Case {
    const char* line;
    const char* text;  // the text read back (texts and names)
    u32 word;          // or the first 32-bit word of the value
  };
  // Only the outermost pair of quotes is stripped, so "say "hi" now" keeps its inner pair. A value
  // that is nothing but a comment gives the empty text.
  const Case cases[] = {
      {"color c = 255 128 0 255      ; r g b a", nullptr, 0xFF0080FFu},
      {"color c = 0x11223344;no blank before", nullptr, 0x11223344u},
      {"s32 c = -5 ; a number", nullptr, 0xFFFFFFFBu},
      {"vec3 c = 1, 2.5, -3 ; x y z", nullptr, 0x3F800000u},
      {"29 c = 1 0 0 1 ; any code", nullptr, 0x3F800000u},
      {"raw:19 c = 0a 0b ff 00 ; hex bytes", nullptr, 0x00FF0B0Au},
      {"name c = AI_Wind ; a Hash image", "AI_Wind", 0},
      {"link c = Gifts 11 ; table name + row id", "Gifts", 0},
      {"string c = plain words ; said aside", "plain words", 0},
      {"string c = \"kept ; inside quotes\" ; and a comment", "kept ; inside quotes", 0},
      {"string c = \"say \"hi\" now\"", "say \"hi\" now", 0},
      {"string c = \"quoted\"", "quoted", 0},
      {"string c = ; only a comment", "", 0},
  };
  for (const Case& c : cases) {
    RDb db;
    std::string error;
    ASSERT_TRUE(CompileKeyLine(c.line, db, &error)) << c.line << ": " << error;
    const RDb::KeyRef k = db.GetKey("c", "R");
    ASSERT_TRUE(k) << c.line;
    // Texts and names are checked as NUL-terminated text from byte 0, and other values by their
    // first 32-bit word, which needs at least 4 bytes.
    if (c.text) {
      EXPECT_STREQ(reinterpret_cast<const char*>(k.value), c.text) << c.line;
    } else {
      ASSERT_GE(k.size, 4) << c.line;
      EXPECT_EQ(U32(k.value), c.word) << c.line;
    }
  }
}

// Takes the first ``` fenced block after the "## Stores" heading of docs/formats.md and compiles
// it, so an example the parser refuses fails here. Each parse error becomes its own failure; open
// + 4 skips the opening fence and its newline.
TEST(RDbText, TheDocumentedSourceExampleCompilesAsItStands) {
  std::string readme;
  ASSERT_EQ(ReadHostFile((std::string(DVK_SOURCE_DIR) + "/docs/formats.md").c_str(), readme), 0);
  const size_t head = readme.find("## Stores");
  ASSERT_NE(head, std::string::npos);
  const size_t open = readme.find("```\n", head);
  ASSERT_NE(open, std::string::npos);
  const size_t close = readme.find("```", open + 4);
  ASSERT_NE(close, std::string::npos);
  const std::string example = readme.substr(open + 4, close - open - 4);
  RDbText text;
  EXPECT_TRUE(text.Parse(example.data(), example.size(), "formats.md"));
  for (const std::string& e : text.Errors()) ADD_FAILURE() << e;
  std::vector<u8> image;
  ASSERT_TRUE(text.Build(image));
  RDb db;
  ASSERT_TRUE(LoadRdb(db, image, "formats.bin"));
  EXPECT_EQ((db.Get<u32, 10>("FogColor", "Camera", 0)), 0xFF0080FFu);
  EXPECT_STREQ(db.GetString("argv", "PARAMS", nullptr), "-up Room_Bathroom -lang fr");
  const RDb::KeyRef gift = db.GetKey("Gift", "Camera");
  ASSERT_TRUE(gift);
  EXPECT_EQ(gift.size, 38);
  EXPECT_EQ(gift.value[36], 11);
  const RDb::KeyRef blob = db.GetKey("blob", "Camera");
  ASSERT_TRUE(blob);
  EXPECT_EQ(blob.size, 4);
  EXPECT_EQ(blob.type, 19);
}

// Every NaN but the one "nan" reads back as is listed raw, so the listing
// compiles back to the same bits.
TEST(RDbText, FloatsKeepTheirBitsThroughTheListing) {
  // These are quiet and signalling NaNs of both signs, a NaN with every mantissa bit set,
  // +infinity and -0.0. Each is tried as a plain float (code 2) and as the second component of a
  // 12-byte value (codes 26 and 29).
  const u32 patterns[] = {0x7FC00000u, 0x7F800001u, 0x7FC00001u, 0xFFC00000u, 0xFF800001u,
                          0x7FFFFFFFu, 0x7F800000u, 0x80000000u};
  for (const u8 code : {static_cast<u8>(2), static_cast<u8>(26), static_cast<u8>(29)}) {
    for (const u32 bits : patterns) {
      RDb::Record rec;
      RDb::Key* k = rec.keys.AddNew();
      k->hash = Hash::Compute("f");
      u32 value[3] = {0x3F800000u, bits, 0};
      if (code == 2) value[0] = bits;
      k->SetValue(value, code == 2 ? 4 : 12, code);
      RDb db;
      db.AddRecord(&rec, "R");
      std::string listing;
      RDbText::Dump(db, nullptr, listing);
      RDbText again;
      ASSERT_TRUE(again.Parse(listing.data(), listing.size(), "listing.txt")) << listing;
      std::vector<u8> image;
      ASSERT_TRUE(again.Build(image));
      RDb back;
      ASSERT_TRUE(LoadRdb(back, image));
      const RDb::KeyRef f = back.GetKey("f", "R");
      ASSERT_TRUE(f) << listing;
      EXPECT_EQ(f.type, code) << listing;
      ASSERT_EQ(f.size, k->size) << listing;
      // memcmp compares bits, since a NaN never compares equal to itself as a float.
      EXPECT_EQ(std::memcmp(f.value, value, f.size), 0) << std::hex << bits << "\n" << listing;
      if (bits == 0x7FC00000u) {
        EXPECT_NE(listing.find("nan"), std::string::npos) << listing;
      }
    }
  }
}

namespace {

// Key names with blanks are written in double quotes; the listing quotes
// exactly the names that need it and the store keeps the text's hash.
const char kQuotedSource[] =
    "[Spline_3]\n"
    "s32 \"Vtx Num\" = 2\n"
    "vec3 \"Vtx 0 Pos\" = 1 2 3\n"
    "u8 \"Vtx 0 Info Type\"=4\n"
    "speed \"FP speed\" = 300 ; km/h in units\n"
    "u8 \"a=b;c\" = 7\n"
    "u8 \"#DEADBEEF\" = 8\n"
    "u8 #DEADBEEF = 9\n"
    "u8 \"plain\" = 10\n";

}  // namespace

// Lookups use the bare names. Inside quotes, "=", ";" and a leading "#" are plain characters, and
// "\"=4" shows that no blank is needed before the "=".
TEST(RDbText, QuotedKeyNamesCarryBlanksAndOtherStops) {
  RDb db;
  ASSERT_TRUE(LoadRdb(db, CompileRdb(kQuotedSource)));
  struct Case {
    const char* key;
    u8 type;
  };
  const Case cases[] = {{"Vtx Num", 13}, {"Vtx 0 Pos", 26}, {"Vtx 0 Info Type", 7},
                        {"FP speed", 4},  {"a=b;c", 7},     {"#DEADBEEF", 7},
                        {"plain", 7}};
  for (const Case& c : cases) {
    const RDb::KeyRef k = db.GetKey(c.key, "Spline_3");
    ASSERT_TRUE(k) << c.key;
    EXPECT_EQ(k->type, c.type) << c.key;
  }
  EXPECT_EQ((db.Get<s32, 13>("Vtx Num", "Spline_3", 0)), 2);
  EXPECT_EQ((db.Get<f32, 4>("FP speed", "Spline_3", 0)), 300.0f);
  EXPECT_EQ((db.Get<u8, 7>("a=b;c", "Spline_3", 0)), 7);
  // Quoted, "#DEADBEEF" is a name like any other; unquoted it is the hash.
  EXPECT_EQ((db.Get<u8, 7>("#DEADBEEF", "Spline_3", 0)), 8);
  const RDb::Record* r = db.FindRecord("Spline_3");
  ASSERT_NE(r, nullptr);
  bool rawSeen = false;
  // The unquoted #DEADBEEF key has no text to look it up by, so the loop scans for hash 0xDEADBEEF
  // and checks it holds 9, not the quoted key's 8.
  for (s32 j = 0; j < r->KeyCount(); ++j)
    if (r->KeyAt(j).hash == 0xDEADBEEFu) rawSeen = (r->KeyAt(j).value[0] == 9);
  EXPECT_TRUE(rawSeen);
}

// The listing quotes only names that need it ("plain" comes back bare), writes " = " with blanks
// and drops the source comment. The quoted and raw "#DEADBEEF" keys stay apart.
TEST(RDbText, QuotedKeyNamesListQuotedAndCompileBack) {
  std::vector<u8> img = CompileRdb(kQuotedSource);
  RDb db;
  ASSERT_TRUE(LoadRdb(db, img));
  RDbText names;
  ASSERT_TRUE(names.Parse(kQuotedSource, std::strlen(kQuotedSource), "names.txt"));
  std::string listing;
  RDbText::Dump(db, &names, listing);
  const char* expected[] = {"s32 \"Vtx Num\" = 2\n", "vec3 \"Vtx 0 Pos\" = 1 2 3\n",
                            "u8 \"Vtx 0 Info Type\" = 4\n", "speed \"FP speed\" = 300\n",
                            "u8 \"a=b;c\" = 7\n", "u8 \"#DEADBEEF\" = 8\n",
                            "u8 #DEADBEEF = 9\n", "u8 plain = 10\n"};
  for (const char* line : expected) EXPECT_NE(listing.find(line), std::string::npos) << line << listing;
  RDbText again;
  ASSERT_TRUE(again.Parse(listing.data(), listing.size(), "listing.txt")) << listing;
  std::vector<u8> img2;
  ASSERT_TRUE(again.Build(img2));
  EXPECT_EQ(img, img2) << listing;
}

TEST(RDbText, BadQuotedKeyNamesAreReported) {
  struct Case {
    const char* line;
    const char* reason;
  };
  const Case cases[] = {
      {"u8 \"Vtx Num = 1", "closing quote"},
      {"u8 \"\" = 1", "bad key name"},
      {"u8 \"Vtx Num\" extra = 1", "expected '<type> <key> = <value>'"},
      {"u8 \"Vtx Num\"", "expected"},
      {"widget \"Vtx Num\" = 1", "unknown type 'widget'"},
      {"u8 \"Vtx Num\" = 300", "key 'Vtx Num'"},
      {"u8 \"First\" = 2", "repeats 'First' of line 2"},
  };
  for (const Case& c : cases) {
    std::string source = std::string("[R]\nu8 First = 1\n") + c.line + "\n[Next]\nu8 ok = 1\n";
    RDbText text;
    EXPECT_FALSE(text.Parse(source.data(), source.size(), "bad.txt")) << c.line;
    ASSERT_EQ(text.Errors().size(), 1u) << c.line;
    const std::string& e = text.Errors()[0];
    EXPECT_EQ(e.rfind("bad.txt:3: ", 0), 0u) << e;
    EXPECT_NE(e.find(c.reason), std::string::npos) << e;
  }
}
