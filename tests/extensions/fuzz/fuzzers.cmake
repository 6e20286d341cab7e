# libFuzzer drivers for the skeletal-animation readers (atlas text and skeleton JSON), one
# executable per target:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKESTREL_FUZZ=ON -DKESTREL_SANITIZE=ON
#   ninja -C build-fuzz fuzz_spine_json && build-fuzz/extensions/fuzz_spine_json tests/extensions/corpus/spine_json
# and of the CocosBuilder reader:
#   ninja -C build-fuzz fuzz_ccbi && build-fuzz/extensions/fuzz_ccbi tests/extensions/corpus/ccbi
# The extensions' unit tests replay the same corpora in every build.
option(KESTREL_FUZZ "Build the libFuzzer drivers (needs clang)" OFF)
if(KESTREL_FUZZ)
    set(_kestrel_spine_fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
    target_compile_options(extensions PRIVATE -fsanitize=fuzzer-no-link)
    foreach(_name spine_atlas spine_json)
        add_executable(fuzz_${_name} ${_kestrel_spine_fuzz_dir}/fuzz_main.cc
                                     ${_kestrel_spine_fuzz_dir}/../spine_fuzz_targets.cpp)
        target_include_directories(fuzz_${_name} PRIVATE ${_kestrel_spine_fuzz_dir}/..)
        target_compile_definitions(fuzz_${_name} PRIVATE FUZZ_TARGET_NAME="${_name}")
        target_compile_options(fuzz_${_name} PRIVATE -fsanitize=fuzzer)
        target_link_options(fuzz_${_name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(fuzz_${_name} PRIVATE extensions)
    endforeach()
    add_executable(fuzz_ccbi ${_kestrel_spine_fuzz_dir}/ccbi_fuzz_main.cc ${_kestrel_spine_fuzz_dir}/../ccb_fuzz_targets.cpp)
    target_compile_options(fuzz_ccbi PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_ccbi PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_ccbi PRIVATE extensions)
endif()
