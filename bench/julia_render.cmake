# The renderer's own code, called directly: the painting path and the kernels.
target_link_libraries(bench_${name} PRIVATE julia_picture)
