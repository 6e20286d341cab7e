# libFuzzer drivers for the front of the image decoders (signatures, sizes, headers) and for the
# property-list reader, one executable per target:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKESTREL_FUZZ=ON -DKESTREL_SANITIZE=ON
#   ninja -C build-fuzz fuzz_image && build-fuzz/cocos2dx/fuzz_image tests/engine/corpus/image
# The engine's unit tests replay the same corpora in every build, so CI needs no clang for that.
option(KESTREL_FUZZ "Build the libFuzzer drivers (needs clang)" OFF)
if(KESTREL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KESTREL_FUZZ needs clang")
    endif()
    set(_kestrel_engine_fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
    target_compile_options(cocos2dx PRIVATE -fsanitize=fuzzer-no-link)
    foreach(_name image pvr plist spriteframes tmx tga)
        add_executable(fuzz_${_name} ${_kestrel_engine_fuzz_dir}/fuzz_main.cc
                                     ${_kestrel_engine_fuzz_dir}/../image_fuzz_targets.cpp
                                     ${_kestrel_engine_fuzz_dir}/../plist_fuzz_targets.cpp
                                     ${_kestrel_engine_fuzz_dir}/../tmx_fuzz_targets.cpp)
        target_include_directories(fuzz_${_name} PRIVATE ${_kestrel_engine_fuzz_dir}/..)
        target_compile_definitions(fuzz_${_name} PRIVATE FUZZ_TARGET_NAME="${_name}")
        target_compile_options(fuzz_${_name} PRIVATE -fsanitize=fuzzer)
        target_link_options(fuzz_${_name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(fuzz_${_name} PRIVATE cocos2dx)
    endforeach()
endif()
