#include "office_walk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/demo/school_year.h"
#include "office_desk.h"
#include "office_run.h"

namespace velmora::office_host {

int WalkTheYear(
    OfficeSession& session,
    const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
    std::ostream& out, std::ostream& err) {
  const auto started = std::chrono::steady_clock::now();
  try {
    std::ifstream in(std::filesystem::path(std::getenv(kJobVariable)) / "job.json");
    const nlohmann::json job = nlohmann::json::parse(in);
    const std::string folder = job.at("dir"), data_dir = job.at("data_dir");
    OfficeDesk desk(session, context, folder, out);
    const demo::WalkResult result =
        demo::WalkSchoolYear(demo::SampleSchool(), folder, data_dir, desk, demo::LoadReturnFiles(), out);
    const double walk_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    demo::PrintSummary(result, folder, out);
    out << "the steps in LibreOffice (seconds, pictures taken after each):\n";
    for (const OfficeDesk::StepTime& step : desk.Steps()) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%6.2f", step.seconds);
      out << "  " << seconds << "  " << step.picture << "  " << step.step << ". " << step.title
          << "\n";
    }
    char total[32];
    std::snprintf(total, sizeof total, "%.2f", walk_s);
    out << "the whole walk: " << total << " s (pictures included)\n";
    return result.passed ? 0 : 1;
  } catch (const std::exception& failure) {
    err << "velmora office demo: " << failure.what() << "\n";
    return 2;
  }
}

}  // namespace velmora::office_host
