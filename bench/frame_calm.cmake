# Reads the recorded frames back with the tests' PNG reader.
target_link_libraries(bench_${name} PRIVATE png_reader)
