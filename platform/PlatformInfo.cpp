// Placeholder translation unit so the platform library exists before its services do.
namespace xnplatform {
int layerVersion() { return 1; }
}
