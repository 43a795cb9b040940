#include "JavaProgram.h"

#include <sstream>

ProgramResult JavaProgram::run() const
{
    ProgramRun run;
    run.path = XN_JAVA_EXECUTABLE;
    run.args = {"-Xcheck:jni",
                "-Xshare:auto",
                "-XX:TieredStopAtLevel=1",
                std::string("-Djava.library.path=") + XN_BINARY_DIR,
                "-cp",
                std::string(XN_BINARY_DIR) + "/xnjavaclient.jar:" + XN_BINARY_DIR +
                    "/xnjavascenarios.jar"};
    run.args.insert(run.args.end(), jvmOptions.begin(), jvmOptions.end());
    run.args.push_back(mainClass);
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.environment = environment;
    // The process locale of the library comes from these: english unless a case says else.
    run.environment.try_emplace("LANG", "en_US.UTF-8");
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "debug"})
        run.environment.try_emplace(name, std::nullopt);
#ifdef XN_SANITIZED
    // The library is built with the sanitizers; the JVM is not, so their runtimes go first,
    // and the JVM's own signal handling and memory keep their ways.
    run.environment["LD_PRELOAD"] = XN_SANITIZER_RUNTIMES;
    run.environment["ASAN_OPTIONS"] = "detect_leaks=0:handle_segv=0:allow_user_segv_handler=1";
#endif
    return run.run();
}

std::vector<std::string> linesAfter(const std::string& out, const std::string& prefix)
{
    std::vector<std::string> found;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line.substr(prefix.size()));
    return found;
}

std::string lineAfter(const std::string& out, const std::string& prefix)
{
    const std::vector<std::string> found = linesAfter(out, prefix);
    return found.size() == 1 ? found[0] : "<missing>";
}

bool hasJniWarning(const ProgramResult& run)
{
    for (const std::string* text : {&run.out, &run.err})
        if (text->find("WARNING in native method") != std::string::npos ||
            text->find("FATAL ERROR") != std::string::npos)
            return true;
    return run.err.find("JNI") != std::string::npos;
}
