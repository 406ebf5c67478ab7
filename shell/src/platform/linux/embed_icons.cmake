# cmake -DICON_DIR=dir -DSIZES=16,32,... -DOUTPUT=file.cpp -P embed_icons.cmake
# Writes a C++ source holding ICON_DIR/tolvane-<size>.png for each size as
# `tolvane_window_icons`, so the window has its icon wherever the executable
# was copied to, with or without an installed icon theme.
string(REPLACE "," ";" SIZES "${SIZES}")
set(images "")
set(entries "")
foreach(size IN LISTS SIZES)
  file(READ "${ICON_DIR}/tolvane-${size}.png" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR length "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND images "const unsigned char icon_${size}[] = {${bytes}};\n")
  string(APPEND entries "    {${size}, icon_${size}, ${length}},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${ICON_DIR}; do not edit.\n"
  "#include \"platform/linux/window_icon.h\"\n"
  "namespace {\n${images}}  // namespace\n"
  "namespace tolvane::linux_host {\n"
  "extern const std::span<const IconImage> tolvane_window_icons;\n"
  "const IconImage icon_table[] = {\n${entries}};\n"
  "const std::span<const IconImage> tolvane_window_icons(icon_table);\n"
  "}  // namespace tolvane::linux_host\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
