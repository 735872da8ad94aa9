# Calls into the platform library as the add-on makes them: through the GOT, with no PLT stub.
target_compile_options(bench_${name} PRIVATE -fno-plt)
