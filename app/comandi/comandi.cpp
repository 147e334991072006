#include "app/comandi/comandi.hpp"

#include "app/comandi/gestori.hpp"
#include "app/comandi/motore.hpp"

namespace vrk::comandi {

Smistatore::Smistatore(guscio::Applicazione& app) : m_motore(std::make_unique<Motore>(app, gestori())) {}
Smistatore::~Smistatore() = default;

bool Smistatore::smista(guscio::Chiamata&& chiamata) { return m_motore->smista(std::move(chiamata)); }

void Smistatore::chiudi_record() { m_motore->chiudi_record(); }

}  // namespace vrk::comandi
