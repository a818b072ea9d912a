// What the devices' write pace costs: a text command written one byte at a
// time with a 10 ms pause after each (the device port pool), against the
// same line written at once (the GNSS channels), on a pseudo-terminal.
#include <benchmark/benchmark.h>

#include "core/impostazioni.h"
#include "platform/serial_port.h"
#include "positioning/porte_usate.h"
#include "tests/peers/pty_peer.h"

namespace {

using namespace velkor;

// A 30-character controller command, as the section controllers send them.
const std::string kComando = "$SEZ,1,1,1,1,0,0,0,0,120,35,00";

void BM_ComandoCaratterePerCarattere(benchmark::State& state)
{
    testpeers::PtyPair pty;
    testpeers::ReceiverPeer peer(pty);
    Impostazioni imp;
    DeviceIoEnv env(imp, {});
    TPorteUsate pool(env, platform::PortResolver({{{"COM1", pty.slavePath()}}, {}}));
    pool.ApriPorta("COM1", static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(pool.ScritturaSuSeriale("COM1", kComando, true, true));
    state.SetLabel(std::to_string(kComando.size() + 5) + " bytes with checksum and CR LF");
}
BENCHMARK(BM_ComandoCaratterePerCarattere)->Arg(9600)->Arg(115200)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RigaIntera(benchmark::State& state)
{
    testpeers::PtyPair pty;
    testpeers::ReceiverPeer peer(pty);
    auto port = platform::SerialPort::open(pty.slavePath(), static_cast<int>(state.range(0)));
    const std::string riga = kComando + "*5C\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(
            port->write({reinterpret_cast<const std::uint8_t*>(riga.data()), riga.size()}, 100));
}
BENCHMARK(BM_RigaIntera)->Arg(9600)->Arg(115200)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
