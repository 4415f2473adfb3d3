# Compiles every source below tests/data/rdb/root into the fixture data root
# ${DVK_FIXTURES}/root, keeping the folders: root/database/DBDefs.txt becomes
# ${DVK_FIXTURES}/root/database/DBDefs.bin.
include(${CMAKE_SOURCE_DIR}/cmake/FixtureTexts.cmake)
set(RDB_FIXTURE_OUTPUTS "")
dvk_compile_texts(rdbc ${CMAKE_SOURCE_DIR}/tests/data/rdb/root ${DVK_FIXTURES}/root .bin RDB_FIXTURE_OUTPUTS)
add_custom_target(rdb_fixtures DEPENDS ${RDB_FIXTURE_OUTPUTS})
add_dependencies(fixtures rdb_fixtures)
# The tool tests run rdbdump as well.
add_dependencies(rdb_fixtures rdbdump)

# The text editor's data root: tests/data/texteditor compiled into
# ${DVK_FIXTURES}/textroot ("LangSets", "languages/Languages" and the two
# language stores), loose files as the editor reads and writes them.
set(TEXT_FIXTURE_OUTPUTS "")
dvk_compile_texts(rdbc ${CMAKE_SOURCE_DIR}/tests/data/texteditor ${DVK_FIXTURES}/textroot .bin TEXT_FIXTURE_OUTPUTS)
add_custom_target(text_fixtures DEPENDS ${TEXT_FIXTURE_OUTPUTS})
add_dependencies(fixtures text_fixtures)
