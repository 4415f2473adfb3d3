# The tool windows' images, drawn by ImageMagick and embedded in the host
# library (host/ToolImages.h looks them up by name, without case): 49 PNG
# images of 16 x 16 and the plain bitmap TB_LOG. Run as a script:
#   cmake -DCONVERT=<convert> -DWORK=<folder> -DOUT=<source.cpp> -P ToolImages.cmake
# Each image: a rounded square in the colour of its family with a white mark
# (an arrow, a plus, a cross, a bar...) that tells the command.
set(images
  "AI|#5060C0|circle 8,8 8,4"
  "ANIMATION|#C06030|polygon 5,4 12,8 5,12"
  "CHARMAP|#407040|rectangle 4,4 11,11"
  "COPY|#606060|rectangle 4,4 9,9 rectangle 7,7 12,12"
  "DELETE|#C03030|line 4,4 11,11 line 11,4 4,11"
  "DETACH|#707070|line 4,8 11,8"
  "FAVORITES|#D0A020|polygon 8,3 10,7 13,7 9,10 11,13 8,11 5,13 6,10 3,7 6,7"
  "FILESAVE|#3060A0|rectangle 4,4 11,11 rectangle 6,4 9,7"
  "FILESAVE_D|#909090|rectangle 4,4 11,11 rectangle 6,4 9,7"
  "FILTER|#3080A0|polygon 3,4 12,4 9,8 9,12 6,12 6,8"
  "FIND_TEXT|#3080A0|circle 7,7 7,4 line 9,9 12,12"
  "F_CLOSED|#D0A040|rectangle 3,5 12,11"
  "F_CLOSED_D|#A0A0A0|rectangle 3,5 12,11"
  "F_OPEN|#E0B050|polygon 3,5 12,5 10,11 3,11"
  "GENERAL|#507050|circle 8,8 8,5"
  "HISTORY|#606090|circle 8,8 8,4 line 8,8 8,5"
  "ITEM|#6080A0|rectangle 5,3 10,12"
  "LOG_CLEAR|#808080|line 4,4 11,11"
  "LOG_ERROR|#C02020|circle 8,8 8,4"
  "LOG_INFO|#2050C0|rectangle 7,4 8,11"
  "LOG_WARNING|#D0A000|polygon 8,3 13,12 3,12"
  "MODEALPHABETIC|#506080|line 4,12 8,4 line 8,4 12,12"
  "MODECATEGORY|#506080|rectangle 4,4 7,7 rectangle 9,9 12,12"
  "MOVEDOWN|#3070B0|polygon 4,6 12,6 8,12"
  "MOVELEFT|#3070B0|polygon 10,4 10,12 4,8"
  "MOVERIGHT|#3070B0|polygon 6,4 6,12 12,8"
  "MOVEUP|#3070B0|polygon 4,10 12,10 8,4"
  "NEWFOLDER|#D0A040|rectangle 3,5 12,11 line 8,6 8,10 line 6,8 10,8"
  "NEWITEM|#40A040|line 8,4 8,11 line 4,8 11,8"
  "NEXTDN|#3080A0|polygon 4,6 12,6 8,11"
  "NEXTUP|#3080A0|polygon 4,10 12,10 8,5"
  "OPEN_TEXTBROWSER|#6050A0|rectangle 4,4 11,11 line 5,6 10,6 line 5,9 10,9"
  "OPTIONS|#707070|circle 8,8 8,5 circle 8,8 8,7"
  "PAUSE|#3070B0|rectangle 5,4 6,11 rectangle 9,4 10,11"
  "PHYSICS|#A05030|circle 8,8 8,3"
  "PLAY|#30A050|polygon 5,4 12,8 5,12"
  "PROPERTY|#607080|rectangle 4,4 11,5 rectangle 4,7 11,8 rectangle 4,10 11,11"
  "REC|#D02020|circle 8,8 8,4"
  "REFRESHDOC|#40A060|circle 8,8 8,4 polygon 8,2 11,4 8,6"
  "RELOAD|#40A060|circle 8,8 8,4 polygon 10,2 13,5 9,6"
  "RENAME|#806040|line 4,11 11,4 line 4,12 6,12"
  "TB_BUG|#A04040|circle 8,9 8,5 line 4,4 6,6 line 12,4 10,6"
  "TB_COMMIT|#40A040|polygon 4,9 8,5 12,9 polygon 7,9 9,9 9,13 7,13"
  "TB_MANTIS|#408040|line 4,12 8,4 line 8,4 12,12"
  "TB_MUSIC|#8040A0|circle 6,11 6,9 line 7,11 7,4 line 7,4 11,5"
  "TB_SOUND|#8040A0|polygon 4,6 7,6 10,3 10,13 7,10 4,10"
  "TB_UPDATE|#4060C0|polygon 4,7 8,11 12,7 polygon 7,3 9,3 9,7 7,7"
  "TREECOLLAPSE|#507090|line 4,8 11,8"
  "TREEEXPAND|#507090|line 4,8 11,8 line 8,4 8,11")

file(MAKE_DIRECTORY ${WORK})
set(body "")
set(table "")
set(index 0)
foreach(entry ${images})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 colour)
  list(GET parts 2 marks)
  # "shape args shape args ...": each shape a -draw of its own.
  string(REGEX MATCHALL "(circle|polygon|rectangle|line) [^a-z]+" shapes "${marks}")
  set(draws "")
  foreach(shape ${shapes})
    string(STRIP "${shape}" shape)
    list(APPEND draws -draw "${shape}")
  endforeach()
  set(png ${WORK}/${name}.png)
  execute_process(COMMAND ${CONVERT} -size 16x16 xc:none -fill "${colour}" -draw "roundrectangle 0,0 15,15 3,3"
                          -fill white -stroke white -strokewidth 1 ${draws} -strip PNG32:${png}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert ${name}: ${err}")
  endif()
  file(READ ${png} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(APPEND body "const unsigned char kImage${index}[] = {${hex}};\n")
  string(APPEND table "    {\"${name}\", kImage${index}, sizeof kImage${index}, TOOL_IMAGE_PNG},\n")
  math(EXPR index "${index} + 1")
endforeach()

# TB_LOG: a plain bitmap (not a PNG image).
set(bmp ${WORK}/TB_LOG.bmp)
execute_process(COMMAND ${CONVERT} -size 16x16 xc:#607080 -fill white -draw "rectangle 4,4 11,5"
                        -draw "rectangle 4,8 11,9" -type TrueColor BMP3:${bmp} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "convert TB_LOG: ${err}")
endif()
file(READ ${bmp} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
string(APPEND body "const unsigned char kImage${index}[] = {${hex}};\n")
string(APPEND table "    {\"TB_LOG\", kImage${index}, sizeof kImage${index}, TOOL_IMAGE_BITMAP},\n")

file(WRITE ${OUT}.tmp "// Made by cmake/ToolImages.cmake: the tool windows' images.\n#include \"host/ToolImages.h\"\n\nnamespace {\n${body}}  // namespace\n\nconst ToolImage kToolImages[] = {\n${table}};\nconst unsigned kToolImageCount = sizeof kToolImages / sizeof kToolImages[0];\n")
file(RENAME ${OUT}.tmp ${OUT})
