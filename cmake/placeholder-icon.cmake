# Writes a 16x16 one-colour icon, standing in for data/images/icon.ico in builds without one.
function(voxmere_write_placeholder_icon file)
  # ICONDIR, one ICONDIRENTRY (32 bits per pixel, 1128 bytes at offset 22), BITMAPINFOHEADER
  # (height doubled for the colour and mask bitmaps).
  set(header [[\x00\x00\x01\x00\x01\x00]])
  string(APPEND header [[\x10\x10\x00\x00\x01\x00\x20\x00\x68\x04\x00\x00\x16\x00\x00\x00]])
  string(APPEND header [[\x28\x00\x00\x00\x10\x00\x00\x00\x20\x00\x00\x00\x01\x00\x20\x00]])
  string(APPEND header [[\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00]])
  string(APPEND header [[\x00\x00\x00\x00\x00\x00\x00\x00]])
  string(REPEAT [[\x99\x66\x33\xff]] 256 pixels)
  string(REPEAT [[\x00]] 64 mask)
  get_filename_component(dir "${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  execute_process(COMMAND printf "${header}${pixels}${mask}" OUTPUT_FILE "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not write the placeholder icon ${file}")
  endif()
endfunction()
