# our_cpp_files: the C++ sources and headers of our code (tracked files under src/, tests/, bench/).
our_cpp_files() {
  git ls-files -- 'src/*' 'tests/*' 'bench/*' | grep -E '\.(c|cc|cpp|h|hpp|inl)$'
}
