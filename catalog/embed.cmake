# Writes the catalog text as a C++ byte array: cmake -DINPUT=... -DOUTPUT=... -P embed.cmake
file(READ ${INPUT} bytes HEX)
string(LENGTH "${bytes}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
string(REPEAT "'\\\\x..'," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from catalog.tsv; do not edit.\n"
  "#include \"catalog/catalog.h\"\n\n"
  "namespace catalog {\n\n"
  "namespace {\nconst char kText[] = {\n${bytes}'\\0'};\n}\n\n"
  "QByteArrayView builtInText() { return QByteArrayView(kText, ${size}); }\n\n"
  "} // namespace catalog\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
