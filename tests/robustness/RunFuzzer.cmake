# Runs the libFuzzer binary for a short, repeatable stretch: a fixed seed, a
# bounded number of runs, the committed seed corpus read-only. libFuzzer
# writes what it finds into its first corpus directory, so that is a scratch
# directory emptied before every run; the committed seeds never change and
# every run starts from the same state. Two things would make runs differ
# with address-space randomisation, and are off here (not in runs by hand):
# comparison tracing, which feeds pointer values into the mutations, and
# AddressSanitizer's fake stacks for stack-use-after-return, whose fallback
# branches show up as coverage.
#
#   cmake -DFUZZER=... -DSEEDS=... -DSCRATCH=... -DRUNS=... -P RunFuzzer.cmake

foreach(var IN ITEMS FUZZER SEEDS SCRATCH RUNS)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "RunFuzzer.cmake needs -D${var}=...")
    endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/corpus")

set(ENV{ASAN_OPTIONS} "detect_stack_use_after_return=0")

execute_process(
    COMMAND "${FUZZER}"
        -seed=1
        -use_cmp=0
        -runs=${RUNS}
        -max_len=4096
        -timeout=60
        -rss_limit_mb=4096
        -print_final_stats=1
        "-artifact_prefix=${SCRATCH}/"
        "${SCRATCH}/corpus"
        "${SEEDS}"
    RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "the fuzzer failed (${result}); the failing input is in ${SCRATCH}")
endif()
