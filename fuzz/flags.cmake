# Included from the top-level CMakeLists.txt before src/ when KUMOPAD_FUZZ is on: everything the
# fuzz targets link is built with coverage feedback for libFuzzer and with AddressSanitizer and
# UndefinedBehaviorSanitizer, so a fault in our code stops the run with a report.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KUMOPAD_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()
# clang 14 cannot emit the function-type check of coroutine frames next to the coverage
# sections ("Cannot represent a difference across sections"); every other check stays on.
add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=function
                    -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g)
add_link_options(-fsanitize=address,undefined)
