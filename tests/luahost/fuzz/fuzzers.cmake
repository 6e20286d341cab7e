# libFuzzer drivers for the Lua host's parsers of outside input, one executable per target:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKESTREL_FUZZ=ON -DKESTREL_SANITIZE=ON
#   ninja -C build-fuzz fuzz_bspatch && build-fuzz/scripting/lua/fuzz_bspatch tests/luahost/corpus/bspatch
# The unit tests replay the same corpora in every build, so CI needs no clang for that.
option(KESTREL_FUZZ "Build the libFuzzer drivers of the Lua host (needs clang)" OFF)
if(KESTREL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KESTREL_FUZZ needs clang")
    endif()
    set(_kestrel_fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
    target_compile_options(luahost PRIVATE -fsanitize=fuzzer-no-link)
    target_compile_options(lzmasdk PRIVATE -fsanitize=fuzzer-no-link)
    foreach(_name bspatch blob netstream xml text manifest lua_xmlbin lua_blob lua_netstream lua_xml)
        add_executable(fuzz_${_name} ${_kestrel_fuzz_dir}/fuzz_main.cc ${_kestrel_fuzz_dir}/../FuzzTargets.cpp
                                     ${_kestrel_fuzz_dir}/../package_fuzz_target.cpp
                                     ${_kestrel_fuzz_dir}/../FuzzTargetsLua.cpp)
        target_include_directories(fuzz_${_name} PRIVATE ${_kestrel_fuzz_dir}/..)
        target_compile_definitions(fuzz_${_name} PRIVATE FUZZ_TARGET_NAME="${_name}")
        target_compile_options(fuzz_${_name} PRIVATE -fsanitize=fuzzer)
        target_link_options(fuzz_${_name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(fuzz_${_name} PRIVATE luahost)
    endforeach()
endif()
