# Read by ctest once the test list is made. The face search's agreement and detector tests (longest
# under ThreadSanitizer), the broken data files' start-ups, the hand lanes' clips and the published
# models' evaluations run longest: they start first, so that a parallel run does not end waiting on
# them alone.
foreach(test IN LISTS corvalo_tests_TESTS)
  if(test MATCHES "(^|/)(InstructionSetAgreement|ReferenceAgreement|HeadDetectorTest|BrokenDataFile|HandTrackerLanesOnClips|PublishedModelTest)\\.")
    set_tests_properties("${test}" PROPERTIES COST 1000)
  endif()
endforeach()
