# The content's assets other than its stores, made by our tools into a data
# root (the boot data root's tree and the game's test roots alike):
#   content/scenes/baby.txt            scenec  -> <root>/objects/baby.r
#   content/scenes/objects/<name>.txt  scenec  -> <root>/objects/<name>.r
#   content/scenes/levels/<name>.txt   scenec  -> <root>/levels_data/<name>/<name>.r
#   content/shapes/<file>.txt  shapegen, scenec -> <root>/objects/<scene>.r
#                              (dvk_content_shapes, called on its own)
#   content/terrains/<name>.txt        terrainc -> <root>/levels_data/<name>/<name>.rt
#   content/anims/<name>.txt           ranc    -> <root>/objects/<name>.ran
#   content/audio/<name>.txt           musc    -> <root>/audio/<name>.mus and the
#                                                 numbered samples it plays, from
#                                                 the WAVs content/audio/samples.txt
#                                                 makes (sox, espeak-ng)
#   CONTENT_TEXTURES below             convert -> <root>/objects/<name>.tga
#   content/images/images.txt  "<path> <FORMAT> <ImageMagick arguments>":
#                              convert <arguments> <FORMAT>:<root>/<path>
#   content/fonts/fonts.txt    "<name> <pixel size> <face>": fontc into
#                              <root>/fonts
#   content/sounds/sounds.txt  "<folder> <name> synth <sox synth arguments>"
#                              or "<folder> <name> say <voice> <words>":
#                              sox (or espeak-ng, then sox) to a 22050 Hz
#                              mono WAV, then sfxc into
#                              <root>/audio/<folder>/<name>.sfx (folder
#                              "-": <root>/audio)
#   content/speech/<Language>.txt  the speech recogniser's words: speechc
#                              into <root>/SphinxData/<Language>.lm, .dic
# and the camera's face cascade (opencv-data) beside them.
# Lines starting with '#' and blank lines are skipped; no line holds ';'.
#
# dvk_content_assets(<root> <output list variable> [SKIP_OBJECTS <name>...])
# adds the build steps and appends their outputs to the variable; the object
# scenes named after SKIP_OBJECTS are left to the caller (a test root's own
# stand-ins).
include_guard(GLOBAL)

find_program(DVK_CONTENT_CONVERT NAMES convert-im6.q16 convert-im6 convert)
find_program(DVK_CONTENT_SOX sox)
find_program(DVK_CONTENT_ESPEAK espeak-ng)

# One compile step of a content source (every per-kind loop below, and
# cmake/Content.cmake's stores, use it):
#   dvk_content_compile(<tool> <source> <output> <list> [ARGS <word>...]
#                       [DEPENDS <file>...] [OUTPUTS <file>...] [IN_OUT])
# runs "<tool> ARGS -o <output> <source>" (with IN_OUT: "<tool> ARGS <source>
# <output>", sfxc's form) after making the output's folder; the step depends
# on the tool, the source and DEPENDS, also makes OUTPUTS, and appends the
# output and OUTPUTS to the list variable. A tool's error names the source's
# file and line and fails the build.
function(dvk_content_compile tool src out list)
  cmake_parse_arguments(PARSE_ARGV 4 _step "IN_OUT" "" "ARGS;DEPENDS;OUTPUTS")
  get_filename_component(outdir ${out} DIRECTORY)
  if(_step_IN_OUT)
    set(words ${_step_ARGS} ${src} ${out})
  else()
    set(words ${_step_ARGS} -o ${out} ${src})
  endif()
  file(RELATIVE_PATH label ${CMAKE_BINARY_DIR} ${out})
  add_custom_command(OUTPUT ${out} ${_step_OUTPUTS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND $<TARGET_FILE:${tool}> ${words}
    DEPENDS ${tool} ${src} ${_step_DEPENDS}
    COMMENT "${tool} ${label}"
    VERBATIM)
  set(${list} ${${list}} ${out} ${_step_OUTPUTS} PARENT_SCOPE)
endfunction()

# The models: content/shapes/<file>.txt, descriptions of rounded parts, made
# by shapegen into scene descriptions (content-shapes/<file>/<scene>.txt in
# the calling folder's build folder, made once there) and by scenec into <root>/objects/<scene>.r: the
# babies of the four phases and the props and room objects. The scenes of a
# description are its "scene" lines. A scene made by hand
# (content/scenes/objects, dvk_content_models) is the one shipped under its
# name; the scenes named after SKIP_OBJECTS are left to the caller.
#   dvk_content_shapes(<root> <output list variable> [SKIP_OBJECTS <name>...])
function(dvk_content_shapes root outvar)
  cmake_parse_arguments(PARSE_ARGV 2 _arg "" "" "SKIP_OBJECTS")
  set(CONTENT_SOURCE_DIR ${CMAKE_SOURCE_DIR}/content)
  set(CONTENT_SHAPES ${CMAKE_CURRENT_BINARY_DIR}/content-shapes)
  get_property(described DIRECTORY PROPERTY DVK_CONTENT_SHAPES_DESCRIBED)
  file(GLOB CONTENT_SHAPE_SOURCES CONFIGURE_DEPENDS ${CONTENT_SOURCE_DIR}/shapes/*.txt)
  set(outputs "")
  foreach(src ${CONTENT_SHAPE_SOURCES})
    get_filename_component(group ${src} NAME_WE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    file(STRINGS ${src} scene_lines REGEX "^scene[ \t]+[^ \t#]+")
    set(descriptions "")
    set(scenes "")
    foreach(line ${scene_lines})
      string(REGEX REPLACE "^scene[ \t]+([^ \t#]+).*$" "\\1" scene "${line}")
      list(APPEND scenes ${scene})
      list(APPEND descriptions ${CONTENT_SHAPES}/${group}/${scene}.txt)
    endforeach()
    if(NOT scenes)
      message(FATAL_ERROR "${src}: no scene")
    endif()
    if(NOT described)
      add_custom_command(OUTPUT ${descriptions}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CONTENT_SHAPES}/${group}
        COMMAND $<TARGET_FILE:shapegen> -o ${CONTENT_SHAPES}/${group} ${src}
        DEPENDS shapegen ${src}
        COMMENT "shapegen content shapes/${group}.txt"
        VERBATIM)
    endif()
    foreach(scene ${scenes})
      if(EXISTS ${CONTENT_SOURCE_DIR}/scenes/objects/${scene}.txt OR scene IN_LIST _arg_SKIP_OBJECTS)
        continue()
      endif()
      dvk_content_compile(scenec ${CONTENT_SHAPES}/${group}/${scene}.txt ${root}/objects/${scene}.r outputs)
    endforeach()
  endforeach()
  set_property(DIRECTORY PROPERTY DVK_CONTENT_SHAPES_DESCRIBED TRUE)
  set(${outvar} ${${outvar}} ${outputs} PARENT_SCOPE)
endfunction()

# A sample's WAV made once (the target's custom command, rebuilt when the
# list changes), mono 16-bit at `rate` Hz: the kind "synth" gives the words
# (the list named by words_var) to sox's synth; "say" speaks them with
# espeak-ng at `speed` words a minute, the first word its voice. Any other
# kind stops the configuration naming the list (`where`) and the line.
function(dvk_content_sample target wav kind words_var rate speed list where line comment)
  set(words ${${words_var}})
  if(kind STREQUAL "synth")
    set(make COMMAND ${DVK_CONTENT_SOX} -R -D -n -r ${rate} -c 1 -b 16 ${wav} synth ${words})
  elseif(kind STREQUAL "say")
    list(GET words 0 voice)
    list(REMOVE_AT words 0)
    string(JOIN " " text ${words})
    set(make COMMAND ${DVK_CONTENT_ESPEAK} -v ${voice} -s ${speed} -w ${wav}.voice.wav "${text}"
             COMMAND ${DVK_CONTENT_SOX} -R -D ${wav}.voice.wav -r ${rate} -c 1 -b 16 ${wav})
  else()
    message(FATAL_ERROR "${where}: \"${line}\": the kind is synth or say")
  endif()
  if(NOT TARGET ${target})
    get_filename_component(dir ${wav} DIRECTORY)
    add_custom_command(OUTPUT ${wav}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      ${make}
      DEPENDS ${list}
      COMMENT "${comment}"
      VERBATIM)
    add_custom_target(${target} DEPENDS ${wav})
  endif()
endfunction()

# The music's samples (content/audio/samples.txt: "<name> synth <sox synth
# arguments>" or "<name> say <espeak-ng voice> <words>") as WAVs at 8363 Hz in
# <build>/content-music, made once for every root; the list of them into
# outvar. Without sox or espeak-ng the list is empty and the music is left
# out, as the sounds are.
function(dvk_content_music_wavs outvar)
  set(DVK_CONTENT_MUSIC_WAVS ${CMAKE_BINARY_DIR}/content-music)
  dvk_content_list(audio/samples.txt)
  if(NOT DVK_CONTENT_SOX OR NOT DVK_CONTENT_ESPEAK)
    message(WARNING "the content's music needs sox and espeak-ng (scripts/setup.sh installs them)")
    set(${outvar} "" PARENT_SCOPE)
    return()
  endif()
  set(wavs "")
  foreach(line ${lines})
    dvk_content_words("${line}" words n)
    if(n EQUAL 0)
      continue()
    endif()
    if(n LESS 3)
      message(FATAL_ERROR "${list}: \"${line}\": want a name, synth or say, and its arguments")
    endif()
    list(GET words 0 name)
    list(GET words 1 kind)
    list(REMOVE_AT words 0 1)
    set(wav ${DVK_CONTENT_MUSIC_WAVS}/${name}.wav)
    dvk_content_sample(content_music_wav_${name} ${wav} ${kind} words 8363 120 ${list} "${list}" "${line}"
      "content music sample ${name}")
    list(APPEND wavs ${wav})
  endforeach()
  set(${outvar} ${wavs} PARENT_SCOPE)
endfunction()

# Scenes, animations, music and textures.
function(dvk_content_models root outvar)
  set(CONTENT_SOURCE_DIR ${CMAKE_SOURCE_DIR}/content)
  file(GLOB CONTENT_OBJECT_SCENES CONFIGURE_DEPENDS ${CONTENT_SOURCE_DIR}/scenes/objects/*.txt)
  foreach(name ${ARGN})
    list(FILTER CONTENT_OBJECT_SCENES EXCLUDE REGEX "/${name}\\.txt$")
  endforeach()
  file(GLOB CONTENT_LEVEL_SCENES CONFIGURE_DEPENDS ${CONTENT_SOURCE_DIR}/scenes/levels/*.txt)
  file(GLOB CONTENT_TERRAINS CONFIGURE_DEPENDS ${CONTENT_SOURCE_DIR}/terrains/*.txt)
  file(GLOB CONTENT_ANIMS CONFIGURE_DEPENDS ${CONTENT_SOURCE_DIR}/anims/*.txt)
  file(GLOB CONTENT_MUSIC CONFIGURE_DEPENDS ${CONTENT_SOURCE_DIR}/audio/*.txt)
  list(FILTER CONTENT_MUSIC EXCLUDE REGEX "/samples\\.txt$")
  dvk_content_music_wavs(music_wavs)
  if(NOT music_wavs)
    # Without sox and espeak-ng there are no samples, so no music (warned).
    set(CONTENT_MUSIC "")
  endif()
  # name=RRGGBB: the hair of the hair ornaments by ethnicity and colour (the
  # game's hair texture table), 8 x 8 of one colour.
  set(CONTENT_TEXTURES
    a3_codino1_blk=202020
    a3_codino1_brw=704020
    a3_codino1_red=C04010
    a3_codino1_bnd=E0C060
    a3_codino1_asn=101010
    a3_codino1_ind=302010)
  find_program(DVK_CONTENT_CONVERT NAMES convert-im6.q16 convert-im6 convert)
  set(outputs "")
  foreach(scene ${CONTENT_SOURCE_DIR}/scenes/baby.txt ${CONTENT_OBJECT_SCENES})
    get_filename_component(name ${scene} NAME_WE)
    dvk_content_compile(scenec ${scene} ${root}/objects/${name}.r outputs)
  endforeach()
  foreach(scene ${CONTENT_LEVEL_SCENES})
    get_filename_component(name ${scene} NAME_WE)
    dvk_content_compile(scenec ${scene} ${root}/levels_data/${name}/${name}.r outputs)
  endforeach()
  foreach(terrain ${CONTENT_TERRAINS})
    get_filename_component(name ${terrain} NAME_WE)
    dvk_content_compile(terrainc ${terrain} ${root}/levels_data/${name}/${name}.rt outputs)
  endforeach()
  foreach(anim ${CONTENT_ANIMS})
    get_filename_component(name ${anim} NAME_WE)
    dvk_content_compile(ranc ${anim} ${root}/objects/${name}.ran outputs)
  endforeach()
  # The samples a module plays stand beside it as "<number>.sfx", in the one
  # folder all the modules share: a number is one module's.
  set(numbers "")
  set(owners "")
  foreach(music ${CONTENT_MUSIC})
    get_filename_component(name ${music} NAME_WE)
    set(out ${root}/audio/${name}.mus)
    file(STRINGS ${music} samples REGEX "^sample[ \t]+[0-9]+")
    set(sfx "")
    foreach(line ${samples})
      string(REGEX REPLACE "^sample[ \t]+([0-9]+).*$" "\\1" number "${line}")
      list(FIND numbers ${number} at)
      if(NOT at EQUAL -1)
        list(GET owners ${at} owner)
        message(FATAL_ERROR "${music}: sample ${number} is also the sample of ${owner}: the modules share /audio, give it another number")
      endif()
      list(APPEND numbers ${number})
      list(APPEND owners ${music})
      list(APPEND sfx ${root}/audio/${number}.sfx)
    endforeach()
    dvk_content_compile(musc ${music} ${out} outputs ARGS -w ${CMAKE_BINARY_DIR}/content-music
                        DEPENDS ${music_wavs} OUTPUTS ${sfx})
  endforeach()
  if(DVK_CONTENT_CONVERT)
    foreach(entry ${CONTENT_TEXTURES})
      string(REPLACE "=" ";" pair ${entry})
      list(GET pair 0 name)
      list(GET pair 1 colour)
      set(out ${root}/objects/${name}.tga)
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${root}/objects
        COMMAND ${DVK_CONTENT_CONVERT} -size 8x8 "xc:#${colour}" -type truecolor -compress none TGA:${out}
        DEPENDS ${CMAKE_SOURCE_DIR}/cmake/ContentAssets.cmake
        COMMENT "ImageMagick ${out}"
        VERBATIM)
      list(APPEND outputs ${out})
    endforeach()
  else()
    message(WARNING "the content's textures need ImageMagick (scripts/setup.sh installs it)")
  endif()
  set(${outvar} ${${outvar}} ${outputs} PARENT_SCOPE)
endfunction()




# The opening of the readers of the content's lists (the pictures, fonts,
# sounds and the music's samples): `list` names the list content/<rel>, whose
# change configures again, and `lines` holds its lines.
macro(dvk_content_list rel)
  set(list ${CMAKE_SOURCE_DIR}/content/${rel})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(STRINGS ${list} lines)
endmacro()

# The words of a list line (comments and blanks give none) into out, and
# their number into count.
function(dvk_content_words line out count)
  string(REGEX REPLACE "^[ \t]*#.*$" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    set(${out} "" PARENT_SCOPE)
    set(${count} 0 PARENT_SCOPE)
    return()
  endif()
  separate_arguments(words UNIX_COMMAND "${line}")
  list(LENGTH words n)
  set(${out} ${words} PARENT_SCOPE)
  set(${count} ${n} PARENT_SCOPE)
endfunction()

function(dvk_content_images root outvar)
  dvk_content_list(images/images.txt)
  if(NOT DVK_CONTENT_CONVERT)
    message(WARNING "the content's pictures need ImageMagick (scripts/setup.sh installs it)")
    return()
  endif()
  set(_images "")
  foreach(line ${lines})
    dvk_content_words("${line}" words n)
    if(n LESS 3)
      continue()
    endif()
    list(GET words 0 rel)
    list(GET words 1 format)
    list(REMOVE_AT words 0 1)
    set(out ${root}/${rel})
    get_filename_component(dir ${out} DIRECTORY)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${DVK_CONTENT_CONVERT} ${words} ${format}:${out}
      DEPENDS ${list}
      COMMENT "convert ${rel}"
      VERBATIM)
    list(APPEND _images ${out})
  endforeach()
  set(${outvar} ${${outvar}} ${_images} PARENT_SCOPE)
endfunction()

function(dvk_content_fonts root outvar)
  dvk_content_list(fonts/fonts.txt)
  set(_fonts "")
  foreach(line ${lines})
    dvk_content_words("${line}" words n)
    if(n EQUAL 0)
      continue()
    endif()
    if(NOT n EQUAL 3)
      message(FATAL_ERROR "content/fonts/fonts.txt: \"${line}\": want name, size and face")
    endif()
    list(GET words 0 name)
    list(GET words 1 size)
    list(GET words 2 face)
    set(files ${root}/fonts/${name}.fnt ${root}/fonts/${name}.tga)
    add_custom_command(OUTPUT ${files}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${root}/fonts
      COMMAND $<TARGET_FILE:fontc> -s ${size} -o ${root}/fonts ${face} ${name}
      DEPENDS fontc ${face} ${list}
      COMMENT "fontc ${root}/fonts/${name}"
      VERBATIM)
    list(APPEND _fonts ${files})
  endforeach()
  set(${outvar} ${${outvar}} ${_fonts} PARENT_SCOPE)
endfunction()

function(dvk_content_sounds root outvar)
  dvk_content_list(sounds/sounds.txt)
  if(NOT DVK_CONTENT_SOX OR NOT DVK_CONTENT_ESPEAK)
    message(WARNING "the content's sounds need sox and espeak-ng (scripts/setup.sh installs them)")
    return()
  endif()
  set(_sounds "")
  set(work ${CMAKE_BINARY_DIR}/content-wav)
  foreach(line ${lines})
    dvk_content_words("${line}" words n)
    if(n LESS 4)
      continue()
    endif()
    list(GET words 0 folder)
    list(GET words 1 name)
    list(GET words 2 kind)
    list(REMOVE_AT words 0 1 2)
    # "-" is the sound folder itself.
    if(folder STREQUAL "-")
      set(folder "all")
      set(outdir ${root}/audio)
    else()
      set(outdir ${root}/audio/${folder})
    endif()
    set(wav ${work}/${folder}/${name}.wav)
    set(out ${outdir}/${name}.sfx)
    dvk_content_sample(content_wav_${folder}_${name} ${wav} ${kind} words 22050 150 ${list}
      "content/sounds/sounds.txt" "${line}" "content sound ${folder}/${name}")
    dvk_content_compile(sfxc ${wav} ${out} _sounds IN_OUT DEPENDS content_wav_${folder}_${name})
  endforeach()
  set(${outvar} ${${outvar}} ${_sounds} PARENT_SCOPE)
endfunction()

function(dvk_content_speech root outvar)
  file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/speech/*.txt)
  set(_speech "")
  foreach(list ${lists})
    get_filename_component(language ${list} NAME_WE)
    set(files ${root}/SphinxData/${language}.lm ${root}/SphinxData/${language}.dic)
    add_custom_command(OUTPUT ${files}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${root}/SphinxData
      COMMAND $<TARGET_FILE:speechc> -o ${root}/SphinxData ${language} ${list}
      DEPENDS speechc ${list}
      COMMENT "speechc ${root}/SphinxData/${language}"
      VERBATIM)
    list(APPEND _speech ${files})
  endforeach()
  set(${outvar} ${${outvar}} ${_speech} PARENT_SCOPE)
endfunction()

# The camera's face cascade, OpenCV's frontal-face Haar cascade of the
# opencv-data package, copied into the root ("/haarcascade_frontalface_alt.xml").
find_file(DVK_CONTENT_CASCADE haarcascade_frontalface_alt.xml
  PATHS /usr/share/opencv4/haarcascades /usr/share/opencv/haarcascades NO_DEFAULT_PATH)
function(dvk_content_cascade root outvar)
  if(NOT DVK_CONTENT_CASCADE)
    message(WARNING "the camera's face cascade needs opencv-data (scripts/setup.sh installs it)")
    return()
  endif()
  set(out ${root}/haarcascade_frontalface_alt.xml)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${root}
    COMMAND ${CMAKE_COMMAND} -E copy ${DVK_CONTENT_CASCADE} ${out}
    DEPENDS ${DVK_CONTENT_CASCADE}
    COMMENT "face cascade into ${root}"
    VERBATIM)
  set(${outvar} ${${outvar}} ${out} PARENT_SCOPE)
endfunction()

# All of them into a root.
function(dvk_content_assets root outvar)
  cmake_parse_arguments(PARSE_ARGV 2 _arg "" "" "SKIP_OBJECTS")
  set(_assets "")
  dvk_content_models(${root} _assets ${_arg_SKIP_OBJECTS})
  dvk_content_cascade(${root} _assets)
  dvk_content_images(${root} _assets)
  dvk_content_fonts(${root} _assets)
  dvk_content_sounds(${root} _assets)
  dvk_content_speech(${root} _assets)
  set(${outvar} ${${outvar}} ${_assets} PARENT_SCOPE)
endfunction()
