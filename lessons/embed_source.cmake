# Writes the source that carries a binary resource file (RCC) into an object file. Its text holds
# the data's hash, so a compiler cache never serves an object made from older data.
file(SHA256 ${RCC} HASH)
configure_file(${TEMPLATE} ${SOURCE} @ONLY)
