/*
 * Takes the outputs of a run from the options to files in place. The listing's place is settled
 * first, then the forms are opened, finished and prepared, and at the end the files are committed
 * together. Standard output and other streams are written directly, so they are left out of
 * preparing and committing. The steps share RunOutputs, where a form's output and its writer have
 * the same index.
 */
#include "run/run_outputs.h"

#include "forms/forms.h"
#include "output/output_place.h"
#include "platform/stderr_text.h"

namespace {

Outcome failed(Failure failure, const std::string& path, int error) {
  return failure_of(failure, path, error);
}

int open_place(const OutputRequest& r, FileHandle& out) {
  if (r.place.kind == OutputKind::kStdout) return open_stdout(out);
  return open_stream(r.path, out);
}

// The requests after the first are forms: kDos is never one of them.
Form make_form(OutputForm form, int fd) {
  // Whatever is neither text nor HTML becomes JSON, so a new form needs its own test here.
  if (form == OutputForm::kText) return make_text_form(fd);
  if (form == OutputForm::kHtml) return make_html_form(fd);
  return make_json_form(fd);
}

// The files among the outputs (streams have nothing to commit): kova.lst
// first, then the forms', text, HTML, JSON.
std::vector<OutputFile*> files_of(const ListingInputs& inputs,
                                  ListingFile& listing, RunOutputs& outputs) {
  // The pointers lead into `listing` and `outputs`, which must outlive their use. A form counts as
  // a file when its stream is not open.
  std::vector<OutputFile*> files;
  if (!inputs.listing_is_stream) files.push_back(&listing.output);
  for (int i = 0; i < outputs.form_count; ++i)
    if (!outputs.forms[i].stream.is_open())
      files.push_back(&outputs.forms[i].file);
  return files;
}

std::string names(const std::vector<OutputFile*>& files, size_t from,
                  size_t to) {
  std::string t;
  for (size_t i = from; i < to; ++i) {
    // Three files read "a, b and c", two read "a and b".
    if (i > from) t += i + 1 == to ? " and " : ", ";
    t += stderr_host_text(files[i]->path);
  }
  return t;
}

}  // namespace

std::vector<OutputRequest> requested_outputs(const Options& options) {
  std::vector<OutputRequest> out;
  out.push_back(output_request(
      OutputForm::kDos, options.output.empty() ? nullptr : "--output",
      options.output.empty() ? "./kova.lst" : options.output));
  if (!options.text.empty())
    out.push_back(output_request(OutputForm::kText, "--text", options.text));
  if (!options.html.empty())
    out.push_back(output_request(OutputForm::kHtml, "--html", options.html));
  if (!options.json.empty())
    out.push_back(output_request(OutputForm::kJson, "--json", options.json));
  return out;
}

bool writes_stdout(const std::vector<OutputRequest>& requests) {
  for (const OutputRequest& r : requests)
    if (r.place.kind == OutputKind::kStdout) return true;
  return false;
}

Outcome open_listing_place(const OutputRequest& dos, ListingInputs& inputs,
                           ListingFile& listing) {
  // The default listing keeps the path, directory and name that `inputs` already has.
  if (dos.option == nullptr) return {};  // ./kova.lst
  inputs.listing_path = dos.place.kind == OutputKind::kStdout
                            ? std::string("standard output")
                            : dos.path;
  inputs.listing_directory = dos.place.directory;
  inputs.listing_name = dos.place.name;
  listing.output.path = inputs.listing_path;
  // A file is only named at this point, whereas a stream is opened right away.
  if (dos.place.kind == OutputKind::kFile) return {};
  inputs.listing_is_stream = true;
  if (int err = open_place(dos, listing.output.file))
    return failed(Failure::kUnopened, inputs.listing_path, err);
  return {};
}

Outcome open_forms(RunOutputs& outputs) {
  for (size_t i = 1; i < outputs.requests.size(); ++i) {
    // Request 1 goes to forms[0], since request 0 is the DOS listing. The count goes up before
    // anything is opened, so a form that fails to open is counted too.
    FormOutput& f = outputs.forms[outputs.form_count++];
    f.request = outputs.requests[i];
    const OutputPlace& place = f.request.place;
    f.file.path =
        place.kind == OutputKind::kStdout ? "standard output" : f.request.path;
    int fd = -1;
    if (place.kind == OutputKind::kFile) {
      f.file.directory = place.directory;
      f.file.name = place.name;
      if (Outcome created = output_create(f.file); created.failed())
        return created;
      fd = f.file.file.fd;
    } else {
      if (int err = open_place(f.request, f.stream))
        return failed(Failure::kUnopened, f.file.path, err);
      fd = f.stream.fd;
    }
    // The form writes through this descriptor, while the handle stays with the FormOutput, which
    // has to remain open until the form is finished.
    forms_add(outputs.listing_forms, make_form(f.request.form, fd));
  }
  return {};
}

Outcome prepare_forms(RunOutputs& outputs) {
  for (int i = 0; i < outputs.form_count; ++i) {
    FormOutput& f = outputs.forms[i];
    const Form& form = outputs.listing_forms.forms[i];
    // Finishing comes before preparing, as the form may still hold text to write. Streams need it
    // too, so the test that skips them comes after.
    if (int err = form.finish(form.state))
      return failed(Failure::kUnwritten, f.file.path, err);
    if (f.stream.is_open()) continue;
    if (Outcome prepared = output_prepare(f.file); prepared.failed())
      return prepared;
  }
  return {};
}

Outcome commit_outputs(const ListingInputs& inputs, ListingFile& listing,
                       RunOutputs& outputs, std::string& report) {
  std::vector<OutputFile*> files = files_of(inputs, listing, outputs);
  Outcome outcome = output_commit_all(files.data(), files.size());
  if (!outcome.failed()) return outcome;
  // Counts the committed files at the front of the list. If the first of a, b and c was committed,
  // the report says that a was replaced and that b and c were not. With none committed, `report`
  // is left alone and the outcome alone tells of the failure.
  size_t done = 0;
  while (done < files.size() && files[done]->state == OutputState::kCommitted)
    ++done;
  if (done > 0)
    report = "kova: " + names(files, 0, done) + (done == 1 ? " was" : " were") +
             " replaced; " + names(files, done, files.size()) +
             (files.size() - done == 1 ? " was" : " were") + " not\n";
  return outcome;
}

void tell_outputs_on_stop(const ListingInputs& inputs, ListingFile& listing,
                          RunOutputs& outputs) {
  // Covers the forms counted so far, so one opened after this call is not in the list.
  std::vector<OutputFile*> files = files_of(inputs, listing, outputs);
  output_tell_on_stop(files.data(), files.size());
}
