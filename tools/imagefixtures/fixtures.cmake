# Test pictures made with the standard encoders (ImageMagick, libjpeg-turbo's
# cjpeg), plus the variants imagefixtures derives from them, and ImageMagick's
# own RGBA decoding of each non-JPEG picture as the reference (raw bytes
# R, G, B, A, top row first).
find_program(DVK_IM_CONVERT NAMES convert-im6.q16 convert-im6 convert)
find_program(DVK_CJPEG NAMES cjpeg)
if(NOT DVK_IM_CONVERT OR NOT DVK_CJPEG)
  message(WARNING "image fixtures need ImageMagick and cjpeg (scripts/setup.sh installs them)")
  return()
endif()

set(IMG_DIR ${DVK_FIXTURES}/images)
set(IMG_OUTPUTS)

# name, then the encoder command writing ${out}
function(dvk_image_fixture name)
  set(out ${IMG_DIR}/${name})
  string(REPLACE "@OUT@" "${out}" cmd "${ARGN}")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${IMG_DIR}
    COMMAND ${cmd}
    DEPENDS ${CMAKE_CURRENT_LIST_FILE} ${IMG_DEPENDS}
    VERBATIM)
  set(IMG_OUTPUTS ${IMG_OUTPUTS} ${out} PARENT_SCOPE)
endfunction()

function(dvk_image_reference name)
  set(in ${IMG_DIR}/${name})
  get_filename_component(base ${name} NAME_WE)
  set(out ${IMG_DIR}/${base}.rgba)
  add_custom_command(OUTPUT ${out}
    COMMAND ${DVK_IM_CONVERT} ${in} -depth 8 RGBA:${out}
    DEPENDS ${in}
    VERBATIM)
  set(IMG_OUTPUTS ${IMG_OUTPUTS} ${out} PARENT_SCOPE)
endfunction()

set(IM ${DVK_IM_CONVERT})
set(ALPHA -alpha set -channel A -fx "i<10?0:0.8" +channel)

# Sources for the JPEG encoder: ImageMagick's built-in rose (70 x 46, sizes
# that are not multiples of the MCU) and an 852 x 480 background.
dvk_image_fixture(rose.ppm ${IM} rose: @OUT@)
dvk_image_fixture(bg.ppm ${IM} -seed 7 -size 852x480 plasma:fractal -blur 0x1 @OUT@)

set(IMG_DEPENDS ${IMG_DIR}/rose.ppm)
dvk_image_fixture(j_rose444.jpg ${DVK_CJPEG} -sample 1x1 -quality 90 -outfile @OUT@ ${IMG_DIR}/rose.ppm)
dvk_image_fixture(j_rose422.jpg ${DVK_CJPEG} -sample 2x1 -outfile @OUT@ ${IMG_DIR}/rose.ppm)
dvk_image_fixture(j_rose420.jpg ${DVK_CJPEG} -sample 2x2 -outfile @OUT@ ${IMG_DIR}/rose.ppm)
dvk_image_fixture(j_rose440.jpg ${DVK_CJPEG} -sample 1x2 -outfile @OUT@ ${IMG_DIR}/rose.ppm)
dvk_image_fixture(j_rose420rst.jpg ${DVK_CJPEG} -sample 2x2 -restart 1 -outfile @OUT@ ${IMG_DIR}/rose.ppm)
dvk_image_fixture(j_rose420rstb.jpg ${DVK_CJPEG} -sample 2x2 -restart 3B -outfile @OUT@ ${IMG_DIR}/rose.ppm)
dvk_image_fixture(j_rosegray.jpg ${DVK_CJPEG} -grayscale -outfile @OUT@ ${IMG_DIR}/rose.ppm)
dvk_image_fixture(j_roseprog.jpg ${DVK_CJPEG} -progressive -outfile @OUT@ ${IMG_DIR}/rose.ppm)
dvk_image_fixture(j_roseari.jpg ${DVK_CJPEG} -arithmetic -outfile @OUT@ ${IMG_DIR}/rose.ppm)
set(IMG_DEPENDS ${IMG_DIR}/bg.ppm)
dvk_image_fixture(j_bg.jpg ${DVK_CJPEG} -sample 2x2 -quality 85 -outfile @OUT@ ${IMG_DIR}/bg.ppm)
set(IMG_DEPENDS)

# BMP: 1, 4, 8, 24 and 32 bits, uncompressed, bottom-up.
dvk_image_fixture(b_rose1.bmp ${IM} rose: -type bilevel BMP3:@OUT@)
dvk_image_fixture(b_rose4.bmp ${IM} rose: -colors 16 -type palette -compress none BMP3:@OUT@)
dvk_image_fixture(b_rose8.bmp ${IM} rose: -colors 200 -type palette -compress none BMP3:@OUT@)
dvk_image_fixture(b_rose24.bmp ${IM} rose: -type truecolor BMP3:@OUT@)
dvk_image_fixture(b_rose32.bmp ${IM} rose: ${ALPHA} -define bmp3:alpha=true BMP3:@OUT@)
# 4-bit of odd width, which the loader refuses.
dvk_image_fixture(b_odd4.bmp ${IM} rose: -crop 69x46+0+0 +repage -colors 16 -type palette -compress none BMP3:@OUT@)

# TGA: types 1 (colour-mapped), 2 (true colour, with and without alpha),
# 10 (run-length true colour) and 9 (run-length colour-mapped, refused).
dvk_image_fixture(g_rose1.tga ${IM} rose: -colors 200 -type palette -compress none @OUT@)
dvk_image_fixture(g_rose2.tga ${IM} rose: -type truecolor -compress none @OUT@)
dvk_image_fixture(g_rose2a.tga ${IM} rose: ${ALPHA} -compress none @OUT@)
dvk_image_fixture(g_rose10.tga ${IM} rose: -type truecolor -compress RLE @OUT@)
dvk_image_fixture(g_rose9.tga ${IM} rose: -colors 200 -type palette -compress RLE @OUT@)

# GIF: two frames of 256 colours, and two frames of 16 colours at an odd width.
dvk_image_fixture(a_anim.gif ${IM} -delay 20 rose: ( rose: -negate ) +map -loop 0 @OUT@)
dvk_image_fixture(a_anim16.gif ${IM} -delay 30 ( rose: -crop 69x46+0+0 +repage ) ( rose: -crop 69x46+0+0 +repage -flop ) -colors 16 +map -loop 0 @OUT@)
# The 256-colour animation stored interlaced: the same pixels as a_anim.gif.
dvk_image_fixture(a_animil.gif ${IM} -delay 20 rose: ( rose: -negate ) +map -interlace GIF -loop 0 @OUT@)
# Frames with colour tables of their own, which the loader refuses.
dvk_image_fixture(a_animpal.gif ${IM} -delay 20 rose: ( rose: -negate ) -loop 0 @OUT@)

foreach(f b_rose1.bmp b_rose4.bmp b_rose8.bmp b_rose24.bmp b_rose32.bmp
          g_rose1.tga g_rose2.tga g_rose2a.tga g_rose10.tga)
  dvk_image_reference(${f})
endforeach()
foreach(i 0 1)
  foreach(g a_anim a_anim16)
    set(out ${IMG_DIR}/${g}-${i}.rgba)
    add_custom_command(OUTPUT ${out}
      COMMAND ${DVK_IM_CONVERT} ${IMG_DIR}/${g}.gif[${i}] -depth 8 RGBA:${out}
      DEPENDS ${IMG_DIR}/${g}.gif VERBATIM)
    list(APPEND IMG_OUTPUTS ${out})
  endforeach()
endforeach()

# Top-down variants, which the standard encoders do not write.
foreach(pair "topdown-bmp;b_rose24.bmp;b_rose24td.bmp" "topdown-bmp;b_rose8.bmp;b_rose8td.bmp"
             "topdown-tga;g_rose2.tga;g_rose2td.tga")
  list(GET pair 0 mode)
  list(GET pair 1 in)
  list(GET pair 2 out)
  add_custom_command(OUTPUT ${IMG_DIR}/${out}
    COMMAND $<TARGET_FILE:imagefixtures> ${mode} ${IMG_DIR}/${in} ${IMG_DIR}/${out}
    DEPENDS imagefixtures ${IMG_DIR}/${in} VERBATIM)
  list(APPEND IMG_OUTPUTS ${IMG_DIR}/${out})
endforeach()

add_custom_target(image_fixtures DEPENDS ${IMG_OUTPUTS})
add_dependencies(fixtures image_fixtures)
