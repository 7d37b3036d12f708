# How every plug-in is compiled and linked. Three front ends read this one file: the CMake build
# (cmake/PluginDefinition.cmake), the Octave package's Makefile (packaging/src/Makefile, which
# includes it) and Utilities/Classifier/build_plugins.m. Each line is NAME = WORDS; a source path
# is relative to Utilities/Classifier, and $(EXPORTS) stands for the folder of the export lists
# (cmake/exports in the source tree, the Makefile's own folder in the package).

# One line per plug-in: plugin.NAME = the numeric-core sources it calls. Its entry is NAME.cpp,
# with the help file NAME.m beside it; every plug-in also gets the gateway frame below.
plugin.ClassGridScores = class_grid_scores.cpp class_scores.cpp worker_threads.cpp shared/neighbour_class_moments.cpp
plugin.ClassMoments = class_moment_tables.cpp shared/neighbour_class_moments.cpp
plugin.ClassNeighbors = class_neighbour_lists.cpp reference_distances.cpp
plugin.ClassScore = class_scores.cpp
plugin.RivalMoments = rival_moment_tables.cpp shared/neighbour_class_moments.cpp

# The gateway frame, compiled against each host's declarations.
frame = shared/gateway_frame.cpp shared/gateway_inputs.cpp

cxx_standard = 17

# Results are fixed to the last bit: these options come after any flags a user adds, so no
# -ffast-math or contraction into fused multiply-adds can change a result; at link time they also
# keep the fast-math start-up file out of the plug-ins.
exact_compile = -ffp-contract=off -fno-fast-math -fno-unsafe-math-optimizations -fno-associative-math -fno-reciprocal-math -fno-finite-math-only -fsigned-zeros -ftrapping-math
exact_link = -fno-fast-math -fno-unsafe-math-optimizations

# Per host. Octave: the host operations stay undefined and bind at load time to the Octave
# process's own. MATLAB on Linux: libmx and libmex, found in the host process. MATLAB on Windows:
# stripped (-s) of the symbol table and of the debug information that the static runtime brings
# along; the unwind tables (.pdata, .xdata), which an error raised through the plug-in needs, are
# part of the loaded image and stay. mexFunction is the only export on every host.
compile.octave = -DCLASSIFIER_HOST_OCTAVE
link.octave = -Wl,-Bsymbolic -Wl,--as-needed -Wl,--version-script=$(EXPORTS)/octave.map
link.mexa64 = -Wl,--as-needed -Wl,--no-undefined -Wl,--version-script=$(EXPORTS)/mexa64.map
link.mexw64 = -static-libgcc -static-libstdc++ -s $(EXPORTS)/mexw64.def
