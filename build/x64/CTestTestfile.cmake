# CMake generated Testfile for 
# Source directory: /work/main
# Build directory: /work/main/build/x64
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("common")
subdirs("worker")
subdirs("launcher")
subdirs("tests")
