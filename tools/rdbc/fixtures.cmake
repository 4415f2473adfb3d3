# Compiles every source below tests/data/rdb/root into the fixture data root
# ${DVK_FIXTURES}/root, keeping the folders: root/database/DBDefs.txt becomes
# ${DVK_FIXTURES}/root/database/DBDefs.bin.
set(RDB_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/rdb/root)
file(GLOB_RECURSE RDB_FIXTURE_TEXTS CONFIGURE_DEPENDS ${RDB_FIXTURE_SOURCE}/*.txt)
set(RDB_FIXTURE_OUTPUTS "")
foreach(src ${RDB_FIXTURE_TEXTS})
  file(RELATIVE_PATH rel ${RDB_FIXTURE_SOURCE} ${src})
  string(REGEX REPLACE "\\.txt$" ".bin" rel ${rel})
  set(out ${DVK_FIXTURES}/root/${rel})
  get_filename_component(outdir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND $<TARGET_FILE:rdbc> -o ${out} ${src}
    DEPENDS rdbc ${src}
    COMMENT "rdbc ${rel}"
    VERBATIM)
  list(APPEND RDB_FIXTURE_OUTPUTS ${out})
endforeach()
add_custom_target(rdb_fixtures DEPENDS ${RDB_FIXTURE_OUTPUTS})
add_dependencies(fixtures rdb_fixtures)
# The tool tests run rdbdump as well.
add_dependencies(rdb_fixtures rdbdump)

# The text editor's data root: tests/data/texteditor compiled into
# ${DVK_FIXTURES}/textroot ("LangSets", "languages/Languages" and the two
# language stores), loose files as the editor reads and writes them.
set(TEXT_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/texteditor)
file(GLOB_RECURSE TEXT_FIXTURE_TEXTS CONFIGURE_DEPENDS ${TEXT_FIXTURE_SOURCE}/*.txt)
set(TEXT_FIXTURE_OUTPUTS "")
foreach(src ${TEXT_FIXTURE_TEXTS})
  file(RELATIVE_PATH rel ${TEXT_FIXTURE_SOURCE} ${src})
  string(REGEX REPLACE "\\.txt$" ".bin" rel ${rel})
  set(out ${DVK_FIXTURES}/textroot/${rel})
  get_filename_component(outdir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND $<TARGET_FILE:rdbc> -o ${out} ${src}
    DEPENDS rdbc ${src}
    COMMENT "rdbc textroot/${rel}"
    VERBATIM)
  list(APPEND TEXT_FIXTURE_OUTPUTS ${out})
endforeach()
add_custom_target(text_fixtures DEPENDS ${TEXT_FIXTURE_OUTPUTS})
add_dependencies(fixtures text_fixtures)
