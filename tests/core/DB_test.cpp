#include "engine/core/DB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/RString.h"
#include "tests/support/TempDir.h"
#include "tests/core/RDbTestData.h"
#include "tests/support/Recorders.h"

namespace {

// Tables of the fixture data root: "Words" (rows 0 and 2 of 3) and "Gifts".
class DBTest : public ::testing::Test {
 protected:
  DBTest() : root(RdbFixtureRoot()) {}
  void SetUp() override { ASSERT_TRUE(DB::Connect()); }
  void TearDown() override { DB::Disconnect(); }
  DataRootScope root;
};

struct ReadLog {
  s32 beginRows = -1;
  std::vector<std::string> words;
  std::vector<s32> scores;
  std::vector<u8> scoreErrors;
  std::vector<f32> weights;
  std::vector<u8> weightErrors;
  DBRecord kept;
};

void OnBegin(s32 rows, void* user) { static_cast<ReadLog*>(user)->beginRows = rows; }

void OnRow(DBRecord* row, void* user) {
  ReadLog* log = static_cast<ReadLog*>(user);
  log->words.push_back(row->GetString("Word"));
  log->scores.push_back(row->Get<s32, 13>("Score"));
  log->scoreErrors.push_back(row->error);
  log->weights.push_back(row->Get<f32, 2>("Weight"));
  log->weightErrors.push_back(row->error);
  log->kept = *row;
}

TEST_F(DBTest, ConnectDeclaresTheDefinedTablesWithTheirFields) {
  EXPECT_EQ(DB::GetTableCount(), 2);  // "Ghosts" has no definition record
  DB* words = DB::Find(Hash("Words"));
  ASSERT_NE(words, nullptr);
  EXPECT_TRUE(DB::IsNamed(words, Hash("words")));
  EXPECT_FALSE(DB::IsLoaded(words));
  ASSERT_EQ(DB::GetFieldCount(words), 6);
  const DBFieldDefs& score = words->fields[2];
  EXPECT_EQ(score.index, 2);
  EXPECT_EQ(score.type, 35);
  EXPECT_TRUE(score.IsNamed("Score"));
  EXPECT_FALSE(score.IsNamed("score"));
  s32 def;
  std::memcpy(&def, score.def, 4);
  EXPECT_EQ(def, 5);
  f32 weight;
  std::memcpy(&weight, words->fields[3].def, 4);
  EXPECT_EQ(weight, 0.5f);
  EXPECT_EQ(words->fields[4].def[0], 1);
  f32 reach;
  std::memcpy(&reach, words->fields[5].def, 4);
  EXPECT_EQ(reach, 12.5f);
  EXPECT_EQ(words->fields[0].def[0], 0);  // type 0: no default
  EXPECT_EQ(words->fields[1].name, "Word");
  DB* gifts = DB::Find(Hash("Gifts"));
  ASSERT_NE(gifts, nullptr);
  EXPECT_EQ(words->next, gifts);
  EXPECT_EQ(gifts->prev, words);
  EXPECT_EQ(DB::Find(Hash("Ghosts")), nullptr);
  EXPECT_EQ(RFile::GetDirLevel(), 0);
}

TEST_F(DBTest, ReadCallsBackThePresentRowsWithDefaultsAndMismatches) {
  ReadLog log;
  ASSERT_TRUE(DB::SetReader(Hash("Words"), OnBegin, OnRow));
  LogRecorder messages;
  ASSERT_TRUE(DB::Read(Hash("Words"), &log));
  EXPECT_EQ(log.beginRows, 3);
  ASSERT_EQ(log.words.size(), 2u);
  EXPECT_EQ(log.words[0], "mama");
  EXPECT_EQ(log.words[1], "papa");
  EXPECT_EQ(log.scores[0], 7);
  EXPECT_EQ(log.scoreErrors[0], 0);
  EXPECT_EQ(log.scores[1], 5);  // missing: the field's default, no error
  EXPECT_EQ(log.scoreErrors[1], 0);
  EXPECT_EQ(log.weights[0], 1.5f);
  EXPECT_EQ(log.weightErrors[0], 0);
  EXPECT_EQ(log.weights[1], 0.0f);  // stored with another code
  EXPECT_EQ(log.weightErrors[1], 1);
  EXPECT_TRUE(messages.Contains("DBRecord::Get(), Weight: type mismatch", 'E'));
  // The rows are unloaded, but a kept row stays readable.
  EXPECT_FALSE(DB::IsLoaded(DB::Find(Hash("Words"))));
  EXPECT_STREQ(log.kept.GetString("Word"), "papa");
  EXPECT_EQ(RFile::GetDirLevel(), 0);
  // A second read takes a new block; the first one's rows stay readable
  // until the tables are disconnected.
  DBRecord first = log.kept;
  ReadLog again;
  ASSERT_TRUE(DB::Read(Hash("Words"), &again));
  EXPECT_NE(again.kept.record, first.record);
  EXPECT_STREQ(first.GetString("Word"), "papa");
}

TEST_F(DBTest, RowGettersFallBackByExactFieldName) {
  DB* words = DB::Load(Hash("Words"));
  ASSERT_NE(words, nullptr);
  EXPECT_TRUE(DB::IsLoaded(words));
  EXPECT_EQ(DB::GetNumRows(words), 3);
  DBRecord row0, row1, row2;
  DB::GetRecord(words, row0, 0);
  DB::GetRecord(words, row1, 1);
  DB::GetRecord(words, row2, 2);
  ASSERT_NE(row0.record, nullptr);
  EXPECT_EQ(row1.record, nullptr);
  ASSERT_NE(row2.record, nullptr);

  struct Case {
    DBRecord* row;
    const char* key;
    s32 value;
    u8 error;
  };
  const Case cases[] = {
      {&row0, "Score", 7, 0},
      {&row0, "score", 7, 0},    // the row's key is found by hash
      {&row2, "Score", 5, 0},    // default of the field
      {&row2, "score", 0, 1},    // no field of that exact name
      {&row2, "Undeclared", 0, 1},
      {&row1, "Score", 5, 0},    // no record: still the default
  };
  for (const Case& c : cases) {
    EXPECT_EQ((c.row->Get<s32, 13>(c.key)), c.value) << c.key;
    EXPECT_EQ(c.row->error, c.error) << c.key;
  }
  EXPECT_EQ((row2.Get<bool, 14>("Spoken")), 1);  // default's first byte
  EXPECT_EQ(row2.error, 0);
  EXPECT_EQ((row0.Get<bool, 14>("Spoken")), 0);
  EXPECT_EQ((row0.Get<u16, 18>("Id")), 1);
  EXPECT_EQ((row2.Get<f32, 5>("Reach")), 12.5f);

  EXPECT_STREQ(row2.GetString("Missing"), "");
  EXPECT_EQ(row2.error, 0);
  {
    LogRecorder messages;
    EXPECT_STREQ(row0.GetString("Score"), "");  // an s32 read as text
    EXPECT_EQ(row0.error, 1);
    EXPECT_TRUE(messages.Contains("Score: type mismatch"));
  }
  // Pointer getters.
  const void* p = row2.GetPtr<26>("Reach");  // missing vector: the default's bytes
  EXPECT_EQ(p, words->fields[5].def);
  const u8* link = static_cast<const u8*>(row2.GetPtr<34>("Nothing"));
  const u8* text = static_cast<const u8*>(row2.GetPtr<36>("Nothing"));
  EXPECT_NE(link, text);
  for (int i = 0; i < 38; ++i) EXPECT_EQ(link[i] | text[i], 0);
  EXPECT_STREQ(static_cast<const char*>(row0.Get("Word", 35)), "mama");
  EXPECT_EQ(row0.Get("Undeclared", 20), DBRecord::kZero);
  EXPECT_EQ(row0.error, 1);
  EXPECT_TRUE(DB::Unload(Hash("Words")));
  EXPECT_FALSE(DB::Unload(Hash("Words")));
}

TEST_F(DBTest, UnknownTablesAndReadersFail) {
  EXPECT_FALSE(DB::SetReader(Hash("Nope"), OnBegin, OnRow));
  EXPECT_FALSE(DB::Read(Hash("Nope"), nullptr));
  EXPECT_EQ(DB::Load(Hash("Nope")), nullptr);
  EXPECT_FALSE(DB::Unload(Hash("Nope")));
  EXPECT_EQ(DB::GetNumRows(nullptr), 0);
  // A table without callbacks reads fine.
  EXPECT_TRUE(DB::Read(Hash("Gifts"), nullptr));
}

TEST_F(DBTest, DisconnectEmptiesTheListAndConnectingTwiceDeclaresTwice) {
  ASSERT_TRUE(DB::Connect());
  EXPECT_EQ(DB::GetTableCount(), 4);
  ASSERT_NE(DB::Load(Hash("Words")), nullptr);
  DB::UnloadAll();
  EXPECT_FALSE(DB::IsLoaded(DB::Find(Hash("Words"))));
  DB::Disconnect();
  EXPECT_EQ(DB::GetTableCount(), 0);
  EXPECT_EQ(DB::GetList().first, nullptr);
  EXPECT_EQ(DB::Find(Hash("Words")), nullptr);
}

TEST_F(DBTest, LinksFollowToTheRowWithTheId) {
  RDb links;
  ASSERT_TRUE(LoadRdb(links, CompileRdb("[L]\n"
                                        "link good = Gifts 11\n"
                                        "link badId = Gifts 99\n"
                                        "link badTable = Nope 1\n")));
  LogRecorder messages;
  // Row Gifts_1 (Id 11) lacks "Price"; row Gifts_0 (Id 10) has it.
  EXPECT_EQ(DB::GetLinkedKey(links.GetKey("good", "L"), "Price"), nullptr);
  EXPECT_TRUE(messages.records().empty());
  RDb::KeyRef id = DB::GetLinkedKey(links.GetKey("good", "L"), "Id");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->type, 18);
  EXPECT_EQ(DB::GetLinkedKey(links.GetKey("badId", "L"), "Price"), nullptr);
  EXPECT_TRUE(messages.Contains("DB::GetLinkedKey: <Gifts,Price,ID:99> Reference record not found!!!"));
  EXPECT_EQ(DB::GetLinkedKey(links.GetKey("badTable", "L"), "Price"), nullptr);
  EXPECT_TRUE(messages.Contains("DB::Execute: <Nope> link DB not found!!!"));
  EXPECT_EQ(DB::GetLinkedKey(nullptr, "Price"), nullptr);
}

// A data root of its own for the definition file's failures and Execute.
class DBRootTest : public ::testing::Test {
 protected:
  void SetUp() override { tmp.MakeDir("database"); }
  void TearDown() override { DB::Disconnect(); }
  void Store(const std::string& name, const std::string& source, bool revision = true) {
    tmp.Write("database/" + name + ".bin", CompileRdb(source, revision));
  }
  TempDir tmp;
};

TEST_F(DBRootTest, ConnectReportsAMissingOrOldDefinitionFile) {
  DataRootScope root(tmp.path);
  {
    LogRecorder log;
    EXPECT_FALSE(DB::Connect());
    EXPECT_TRUE(log.Contains("DB::Connect Error on Loading DBDefs.ini", 'E'));
    EXPECT_EQ(RFile::GetDirLevel(), 0);
  }
  Store("DBDefs", "[DBDefinitions]\ns32 N_DB = 0\n", false);
  {
    LogRecorder log;
    EXPECT_FALSE(DB::Connect());
    EXPECT_TRUE(log.Contains("DB::Connect: DBDefs.ini: Old file format detected. Please Resave.", 'E'));
    EXPECT_EQ(RFile::GetDirLevel(), 0);
  }
  Store("DBDefs", "[DBDefinitions]\ns32 N_DB = 0\n");
  EXPECT_TRUE(DB::Connect());
  EXPECT_EQ(DB::GetTableCount(), 0);
}

// Counts read from the definition file are bounded by what it holds: a table
// per key of "DBDefinitions", a field per key of the table's definition.
TEST_F(DBRootTest, HugeTableAndFieldCountsAreBoundedByTheKeys) {
  DataRootScope root(tmp.path);
  struct Case {
    const char* what;
    const char* source;
    const char* message;
    s32 fields;
  };
  const Case cases[] = {
      {"N_DB", "[DBDefinitions]\ns32 N_DB = 2147483647\nstring DB_00 = T\n[T]\ns32 N_Fields = 1\nstring 00_Name = a\n",
       "N_DB", 1},
      {"N_Fields", "[DBDefinitions]\ns32 N_DB = 1\nstring DB_00 = T\n[T]\ns32 N_Fields = 2147483647\nstring 00_Name = a\n",
       "N_Fields", 2},
  };
  for (const Case& c : cases) {
    DB::Disconnect();
    Store("DBDefs", c.source);
    LogRecorder log;
    EXPECT_TRUE(DB::Connect()) << c.what;
    EXPECT_TRUE(log.Contains("exceeds its", 'E')) << c.what;
    EXPECT_TRUE(log.Contains(c.message, 'E')) << c.what;
    ASSERT_EQ(DB::GetTableCount(), 1) << c.what;
    EXPECT_LE(DB::GetFieldCount(DB::Find(Hash("T"))), c.fields) << c.what;
  }
}

TEST_F(DBRootTest, ExecutePacksCellsByTheirSize) {
  Store("DBDefs",
        "[DBDefinitions]\ns32 N_DB = 1\nstring DB_00 = Cells\n"
        "[Cells]\ns32 N_Fields = 4\n"
        "string 00_Name = A\nstring 01_Name = B\nstring 02_Name = C\nstring 03_Name = D\n");
  Store("Cells",
        "[Cells]\nint N_Rows = 2\n"
        "[Cells_0]\nu8 A = 1\ns32 B = 0x04030201\nu16 C = 0x0605\nu8 D = 7\n"
        "[Cells_1]\nu8 A = 8\ns32 B = 9\nu16 C = 10\nu8 D = 11\n");
  DataRootScope root(tmp.path);
  ASSERT_TRUE(DB::Connect());
  DB* cells = DB::Find(Hash("Cells"));
  ASSERT_NE(cells, nullptr);
  for (DBFieldDefs& f : cells->fields) f.type = 7;  // copied raw

  DBRows rows;
  ASSERT_TRUE(DB::Execute(Hash("Cells"), rows, 12));
  ASSERT_NE(rows.data, nullptr);
  EXPECT_EQ(rows.count, 2);
  EXPECT_EQ(rows.capacity, 2);
  const u8* d = rows.data;
  EXPECT_EQ(d[0], 1);
  EXPECT_EQ(d[4], 1);
  EXPECT_EQ(d[7], 4);
  EXPECT_EQ(d[8], 5);
  EXPECT_EQ(d[10], 7);
  EXPECT_EQ(d[11], 8);  // the next row's first cell follows at once
  std::free(rows.data);
  EXPECT_FALSE(DB::IsLoaded(cells));

  // The packed cells need 19 bytes: 9 per row is too little.
  LogRecorder log;
  DBRows small;
  EXPECT_FALSE(DB::Execute(Hash("Cells"), small, 9));
  EXPECT_TRUE(log.Contains("DB::Execute: Buffer overflow, max bytes: 18", 'E'));
  std::free(small.data);
}

TEST_F(DBRootTest, ExecuteMakesTextCellsAndRefusesMissingCells) {
  Store("DBDefs",
        "[DBDefinitions]\ns32 N_DB = 1\nstring DB_00 = Names\n"
        "[Names]\ns32 N_Fields = 1\nstring 00_Name = Text\n");
  Store("Names",
        "[Names]\nint N_Rows = 2\n[Names_0]\nstring Text = hello\n[Names_1]\nstring Other = x\n");
  DataRootScope root(tmp.path);
  ASSERT_TRUE(DB::Connect());
  LogRecorder log;
  DBRows rows;
  EXPECT_FALSE(DB::Execute(Hash("Names"), rows, static_cast<s32>(sizeof(RString))));
  ASSERT_NE(rows.data, nullptr);
  RString* cell = reinterpret_cast<RString*>(rows.data);
  EXPECT_STREQ(cell->Data(), "hello");
  cell->~RString();
  std::free(rows.data);
}

}  // namespace

namespace {

// A damaged table file may declare far more rows than it holds; readers stop at
// what the file can hold instead of looking up two billion missing rows.
TEST_F(DBRootTest, RowCountsBeyondTheFileAreCutToItsRecords) {
  Store("DBDefs",
        "[DBDefinitions]\ns32 N_DB = 1\nstring DB_00 = Big\n"
        "[Big]\ns32 N_Fields = 1\nstring 00_Name = Word\n");
  Store("Big", "[Big]\nint N_Rows = 2147483647\n[Big_0]\nstring Word = one\n[Big_1]\nstring Word = two\n");
  DataRootScope root(tmp.path);
  ASSERT_TRUE(DB::Connect());
  LogRecorder log;
  ReadLog read;
  ASSERT_TRUE(DB::SetReader(Hash("Big"), OnBegin, OnRow));
  ASSERT_TRUE(DB::Read(Hash("Big"), &read));
  EXPECT_EQ(read.beginRows, 4);  // the table record, two rows and the revision record
  EXPECT_EQ(read.words, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(log.Contains("DB: table <Big> declares 2147483647 rows but its file holds 4 records", 'E'));

  // The copy takes a block for the records there are (not 2^31 rows) and
  // refuses at the first missing row.
  DBRows rows;
  EXPECT_FALSE(DB::Execute(Hash("Big"), rows, 64));
  EXPECT_EQ(rows.capacity, 4);
  EXPECT_TRUE(log.Contains("DB::Execute: <Big_2,Word> cell missing", 'E'));
  // The two text cells made before the refusal are the caller's.
  RString* cells = reinterpret_cast<RString*>(rows.data);
  EXPECT_STREQ(cells[0].Data(), "one");
  EXPECT_STREQ(cells[1].Data(), "two");
  cells[0].~RString();
  cells[1].~RString();
  std::free(rows.data);
}

}  // namespace
