# How the tree builds fast on a small machine: the shipped code optimised with line tables only, the test
# code unoptimised, each target compiled in a few large units, and lld as the linker when it is there.

# Shipped targets: optimised, with line-level debug information (enough for a backtrace with file and
# line, a fraction of full debug information's size and of its link time).
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")

if(QIR_SANITIZE)
  # -O1 keeps the instrumented code fast enough to run the suites and cheap to compile.
  add_compile_options(-O1 -g1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # With the sanitizers' instrumentation g++ 12 warns of uninitialised members inside std::regex and
  # std::function, in the standard headers: noise that would hide a real warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

if(QIR_SANITIZE_THREADS)
  if(QIR_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer cannot share a build: QIR_SANITIZE_THREADS or QIR_SANITIZE")
  endif()
  add_compile_options(-O1 -g1 -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Sixteen sources a unit: each unit parses the same large headers again, and sixteen took a quarter less
# processor time than eight; thirty-two took no less than sixteen and left fewer units to compile side by
# side.
if(QIR_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

find_program(QIR_LLD NAMES ld.lld)
if(QIR_LLD)
  add_link_options(-fuse-ld=lld)
  # g++ splits rarely taken code (a throw) into a separate cold part; a function whose cold part is empty
  # still gets a call-frame entry of length zero, and lld keeps it at the address where the next
  # function's cold part starts. The unwinder's lookup then finds the empty entry, no frame to unwind,
  # and an exception thrown from that cold part ends the program instead of reaching its handler.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fno-reorder-blocks-and-partition)
  endif()
endif()

# With unity builds, the heaviest third-party headers that a target's units read are compiled once for the
# target instead of once per unit (the test programs share one: tests/CMakeLists.txt). Not without unity builds (ThreadSanitizer's), where each source is
# compiled on its own so that its own includes are checked.
function(qir_precompile target)
  if(QIR_UNITY)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# Test code is compiled, not optimised: it runs once per test, and the code it checks keeps its own flags.
# Under the sanitizers the code it checks is instrumented and the test code is not: the tests' own large
# units (a table of cases, the matchers) cost half the instrumented build, and the runtime still watches
# every allocation and every call into the checked code.
# Position-independent like the support library, so that the programs can use its precompiled headers.
function(qir_test_code target)
  target_compile_options(${target} PRIVATE -O0 -g1 -fPIC)
  if(QIR_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=address,undefined)
    # The tests still know that what they check runs under the sanitizers (a test that takes every
    # descriptor cannot run there: the sanitizers' own checks need one).
    target_compile_definitions(${target} PRIVATE QIR_UNDER_SANITIZERS)
  endif()
endfunction()

# Benchmarks measure optimised code: their own units are compiled as a release build is.
function(qir_bench_code target)
  target_compile_options(${target} PRIVATE -O2 -g0)
endfunction()
