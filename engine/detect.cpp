#include "detect.h"

#include <math.h>

#include <algorithm>
#include <functional>
#include <queue>

namespace engine {

namespace {

double normalOf(EventStream &draws) {
    const double u1 = draws.uniform(), u2 = draws.uniform();
    double sine, cosine;
    sinCosTurns(u2, &sine, &cosine);
    return sqrt(-2.0 * logOf(u1)) * cosine;
}

// The first index whose cumulative weight exceeds u (the weights end at 1).
size_t pick(const std::vector<double> &cumulative, double u) {
    const size_t k = static_cast<size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), u) -
                                         cumulative.begin());
    return k < cumulative.size() ? k : cumulative.size() - 1;
}

// A point of a table's bin k, uniform within it.
double withinBin(const std::vector<double> &time, size_t k, double u) {
    double width = 0;
    if (k + 1 < time.size()) {
        width = time[k + 1] - time[k];
    } else if (k > 0) {
        width = time[k] - time[k - 1];
    }
    return time[k] + u * width;
}

bool countBefore(const Count &a, const Count &b) {
    if (a.channel != b.channel) return a.channel < b.channel;
    if (a.time != b.time) return a.time < b.time;
    if (a.molecule != b.molecule) return a.molecule < b.molecule;
    return a.source < b.source;
}

// Which laser excited a molecule's photon at time t, and which dye
// emitted it, by the rates of the lasers then on; false when the photon
// is thinned away (the simulated rate exceeds theirs at t).
bool sortPhoton(const Lasers &lasers, const LaserRates &e, double t, EventStream &draws, Origin *origin) {
    bool donorOn = true, acceptorOn = lasers.alternation == 2;
    if (lasers.alternation == 1) {
        donorOn = wrapped(t, lasers.alexPeriod) < lasers.donorOn;
        acceptorOn = !donorOn;
    }
    const double rates[4] = {donorOn ? e.donor * (1 - e.efficiency) : 0.0,
                             donorOn ? e.donor * e.efficiency : 0.0, donorOn ? e.direct : 0.0,
                             acceptorOn ? e.acceptor : 0.0};
    double u = draws.uniform() * e.rate;
    for (int k = 0; k < 4; ++k) {
        if (u < rates[k]) {
            *origin = static_cast<Origin>(k);
            return true;
        }
        u -= rates[k];
    }
    return false;
}

}  // namespace

double wrapped(double t, double period) {
    double r = t - floor(t / period) * period;
    if (r < 0) r = 0;
    if (r >= period) r = 0;  // t a rounding below a multiple of the period
    return r;
}

double pulseDelay(const Irf &irf, Origin origin, double tauDA, double tauA, EventStream &draws) {
    double g;
    if (irf.table) {
        const size_t k = pick(irf.cumulative, draws.uniform());
        g = withinBin(irf.time, k, draws.uniform());
    } else {
        g = irf.width > 0 ? irf.mean + irf.width * normalOf(draws) : irf.mean;
    }
    double e = 0;
    if (origin == kDonorEmits || origin == kByTransfer) e += tauDA * draws.exponential();
    if (origin != kDonorEmits) e += tauA * draws.exponential();
    return g + e;
}

void detect(const Lasers &lasers, const Detection &d, const std::vector<LaserRates> &emitters,
            const std::vector<Photon> &photons, std::vector<Count> &counts) {
    const int n = d.channels;
    std::vector<std::vector<Count>> arrivals(static_cast<size_t>(n));
    // The share of the donor's photons sent to the acceptor channel, so
    // that the counts keep the ratio alpha whatever the efficiencies.
    double leak = 0;
    if (n == 2 && d.leakage > 0) {
        const double etaD = d.detectors[0].efficiency, etaA = d.detectors[1].efficiency;
        leak = d.leakage * etaD / (etaA + d.leakage * etaD);
    }
    std::vector<EventStream> sorting;
    for (int c = 0; c < n; ++c) sorting.push_back(EventStream{Key{d.seed, static_cast<uint32_t>(c)}, kSorting, kDetect});

    for (size_t i = 0; i < photons.size(); ++i) {
        const Photon &p = photons[i];
        EventStream &draws = sorting[p.channel];
        double time = p.time;
        uint32_t channel = p.channel;
        if (p.molecule > 0) {
            Origin origin = channel == 0 ? kDonorEmits : kByTransfer;
            if (lasers.typed) {
                const LaserRates &e = emitters[p.state - 1];
                if (!sortPhoton(lasers, e, p.time, draws, &origin)) continue;
                if (lasers.pulsed) {
                    double pulse = floor(p.time / lasers.period) * lasers.period;
                    if (origin == kAcceptorLaser && lasers.alternation == 2) pulse += lasers.delay;
                    time = pulse + pulseDelay(lasers.irf, origin, e.tauD * (1 - e.efficiency), e.tauA, draws);
                }
            }
            channel = origin == kDonorEmits ? 0 : 1;
            if (channel == 0 && leak > 0 && draws.uniform() < leak) channel = 1;
            if (static_cast<int>(channel) >= n) channel = 0;  // one channel: every photon is the donor's
            const double eta = d.detectors[channel].efficiency;
            if (eta < 1 && !(draws.uniform() < eta)) continue;
        }
        arrivals[channel].push_back(Count{time, 0, p.molecule, channel, i + 1});
    }

    counts.clear();
    for (int c = 0; c < n; ++c) {
        const Detector &det = d.detectors[c];
        const Key key{d.seed, static_cast<uint32_t>(c)};
        std::vector<Count> &in = arrivals[c];
        if (det.darkRate > 0) {
            EventStream dark{key, kDark, kDetect};
            for (double t = dark.exponential() / det.darkRate; t < d.duration; t += dark.exponential() / det.darkRate) {
                in.push_back(Count{t, 0, 0, static_cast<uint32_t>(c), 0});
            }
        }
        std::sort(in.begin(), in.end(), countBefore);
        // The detector, in time order: a count shuts it for the dead time
        // (photons then are lost and do not extend it), and may bring an
        // afterpulse, itself a count of the detector.
        EventStream detector{key, kDetector, kDetect};
        std::priority_queue<double, std::vector<double>, std::greater<double>> afterpulses;
        const size_t first = counts.size();
        double openAt = -HUGE_VAL;
        size_t i = 0;
        while (i < in.size() || !afterpulses.empty()) {
            Count next;
            if (!afterpulses.empty() && (i == in.size() || afterpulses.top() < in[i].time)) {
                next = Count{afterpulses.top(), 0, 0, static_cast<uint32_t>(c), 0};
                afterpulses.pop();
            } else {
                next = in[i++];
            }
            if (next.time < openAt) continue;
            counts.push_back(next);
            openAt = next.time + det.deadTime;
            if (det.afterpulsing > 0 && detector.uniform() < det.afterpulsing) {
                double delay;
                if (d.afterpulseTable) {
                    delay = d.afterpulseDelay[pick(d.afterpulseCumulative, detector.uniform())];
                } else {
                    delay = d.afterpulseMean * detector.exponential();
                }
                if (next.time + delay < d.duration) afterpulses.push(next.time + delay);
            }
        }
        if (det.jitter > 0) {
            EventStream jitter{key, kJitter, kDetect};
            for (size_t j = first; j < counts.size(); ++j) counts[j].time += det.jitter * normalOf(jitter);
        }
        // Counts moved out of the run by their pulse's delay or the jitter
        // are not recorded.
        counts.erase(std::remove_if(counts.begin() + static_cast<std::ptrdiff_t>(first), counts.end(),
                                    [&](const Count &k) { return !(k.time >= 0 && k.time < d.duration); }),
                     counts.end());
        std::sort(counts.begin() + static_cast<std::ptrdiff_t>(first), counts.end(), countBefore);
    }
    if (lasers.pulsed) {
        for (Count &k : counts) k.nanotime = wrapped(k.time, lasers.period);
    }
}

}  // namespace engine
