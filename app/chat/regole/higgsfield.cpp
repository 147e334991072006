// The classes of the Higgsfield tools: used freely, paid with the customer's credits, or never
// used from the chat.
#include "app/chat/regole/regole.hpp"

#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>

namespace vrk::chat::regole {

namespace {

inline constexpr auto nomi_vietati = std::to_array<std::string_view>({
    "dubbing", "website_db", "sync_agents", "apps_invoke", "sandbox_exec", "create_voice", "voice_change", "create_website",
    "rename_website", "website_secrets", "archive_project", "select_workspace", "unarchive_project", "update_preferences",
    "website_repo_access", "participate_in_contest", "register_katana_result", "register_what_if_result",
    "update_project_publication", "scene_builder_3d_run_python", "save_project_publication_preview",
    "create_voice_from_confirmed_audio", "confirm_project_publication_review",
});
static_assert(nomi_vietati.size() == 23);

inline constexpr auto inizi_vietati =
    std::to_array<std::string_view>({"tiktok_", "publish_", "unpublish_", "deploy_", "delete_", "remove_", "cancel_"});

inline constexpr auto nomi_liberi = std::to_array<std::string_view>({
    "balance", "transactions", "models_explore", "jobs_wait", "job_display", "show_generation_by_ids", "show_generations",
    "show_result", "show_medias", "show_marketing_studio_generations", "show_marketing_studio_v2", "show_reference_elements",
    "show_plans_and_credits", "media_upload", "media_confirm", "media_import_url", "media_upload_widget", "apps_search",
    "apps_describe", "ai_influencer_get_options", "ai_influencer_get_settings", "ai_influencer_list_presets",
    "ai_influencer_prepare", "ads_studio_quote", "shorts_studio_status", "video_analysis_jobs", "video_analysis_status",
    "create_folder", "rename_folder", "move_folder", "create_project", "update_project", "attach_project_asset",
    "copy_project_asset", "move_project_asset",
});
static_assert(nomi_liberi.size() == 35);

inline constexpr auto inizi_liberi = std::to_array<std::string_view>({
    "get_", "list_", "search_", "resolve_", "scene_builder_3d_get_", "scene_builder_3d_list_", "ads_studio_get_",
    "ads_studio_list_", "shorts_studio_list_",
});

bool nome_o_inizio(std::string_view nome, std::span<const std::string_view> nomi, std::span<const std::string_view> inizi) {
    if (std::find(nomi.begin(), nomi.end(), nome) != nomi.end()) return true;
    return std::any_of(inizi.begin(), inizi.end(), [&](std::string_view inizio) { return nome.starts_with(inizio); });
}

}  // namespace

ClasseHiggsfield classe_higgsfield(std::string_view strumento) {
    const auto ultimo = strumento.rfind("__");
    const auto nome = unicode::minuscolo_completo(ultimo == std::string_view::npos ? strumento : strumento.substr(ultimo + 2));
    // Forbidden first, so a name on both lists is refused.
    if (nome_o_inizio(nome, nomi_vietati, inizi_vietati)) return ClasseHiggsfield::Vietato;
    if (nome_o_inizio(nome, nomi_liberi, inizi_liberi)) return ClasseHiggsfield::Libero;
    return ClasseHiggsfield::Crediti;
}

std::string_view parola_classe(ClasseHiggsfield classe) noexcept {
    switch (classe) {
    case ClasseHiggsfield::Vietato: return "vietato";
    case ClasseHiggsfield::Libero: return "libero";
    case ClasseHiggsfield::Crediti: return "crediti";
    }
    return "crediti";
}

}  // namespace vrk::chat::regole
