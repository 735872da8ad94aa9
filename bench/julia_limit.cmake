# The renderer's own kernels and layout.
target_link_libraries(bench_${name} PRIVATE julia_picture)
