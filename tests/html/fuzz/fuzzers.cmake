# libFuzzer driver for the rich-text markup (parse and layout under fixed glyph metrics):
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKESTREL_FUZZ=ON -DKESTREL_SANITIZE=ON
#   ninja -C build-fuzz fuzz_html && build-fuzz/scripting/lua/Html/fuzz_html tests/html/corpus/html
# The unit tests replay the same corpus in every build.
option(KESTREL_FUZZ "Build the libFuzzer drivers (needs clang)" OFF)
if(KESTREL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KESTREL_FUZZ needs clang")
    endif()
    set(_kestrel_html_fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
    target_compile_options(kestrel_html PRIVATE -fsanitize=fuzzer-no-link)
    add_executable(fuzz_html ${_kestrel_html_fuzz_dir}/fuzz_main.cc ${_kestrel_html_fuzz_dir}/../HtmlFuzzTarget.cpp)
    target_include_directories(fuzz_html PRIVATE ${_kestrel_html_fuzz_dir}/..)
    target_compile_options(fuzz_html PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_html PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_html PRIVATE kestrel_html)
endif()
