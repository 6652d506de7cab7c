# Turns a file into a C++ source that returns its bytes, so that the program
# carries its localisation table inside itself.
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DFUNCTION=name -P embed_resource.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}.\n#include <cstddef>\n#include <cstdint>\n\n"
  "namespace ${FUNCTION}_data {\nconst uint8_t kBytes[${byte_count} + 1] = {\n${bytes}0};\n}  // namespace ${FUNCTION}_data\n\n"
  "const uint8_t* ${FUNCTION}(size_t& size) {\n  size = ${byte_count};\n  return ${FUNCTION}_data::kBytes;\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
