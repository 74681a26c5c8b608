# NOTEFOLD_SANITIZE: the whole build (JUCE included) under AddressSanitizer
# and UndefinedBehaviorSanitizer, with clang, so that libFuzzer is available.
