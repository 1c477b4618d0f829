# Several threads reading shared, unmodified containers at once. The tsan CI
# step runs these (their names start with ConcurrentRead) under
# ThreadSanitizer; elsewhere they check the results of concurrent reads.
find_package(Threads REQUIRED)
zor_add_test(ZorConcurrentReadTest SOURCES ZorConcurrentReadTest.cpp LIBS Threads::Threads)
