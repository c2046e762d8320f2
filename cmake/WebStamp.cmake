# Writes OUT/sw.js from TEMPLATE with @GYM_BUILD_ID@: a hash of the page's files in OUT.
set(_ids "")
foreach(f index.html game.js game.wasm game.data manifest.webmanifest)
  file(SHA256 ${OUT}/${f} _sum)
  string(APPEND _ids ${_sum})
endforeach()
string(SHA256 _all "${_ids}")
string(SUBSTRING ${_all} 0 16 GYM_BUILD_ID)
configure_file(${TEMPLATE} ${OUT}/sw.js @ONLY)
