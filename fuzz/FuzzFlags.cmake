# Instrumentation for the fuzz build. Included before anything is compiled,
# so that the module, the host stand-ins and the tool library all carry the
# coverage hooks libFuzzer steers by and the sanitizers that turn a quiet
# fault into a report. The fuzz executables add libFuzzer's own main.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KTRANDB_FUZZ needs clang with libFuzzer (CMAKE_CXX_COMPILER=clang++); "
                      "on Debian: apt-get install clang libclang-rt-14-dev")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
