// The page side of the client's proof-session calls: the web-service proxy
// with one member per server operation, the page's ticket, loadWSDLFile and
// the page functions for notes, sign-offs and image fields. Each forwards to
// the demo server's /session/call/ routes and answers through the bridge.
(function () {
  'use strict';
  const root = typeof window !== 'undefined' ? window : globalThis;
  const base = root.sessionServerBase || '';

  // One request at a time, in the order the client made its calls, so the
  // answers (new note ids above all) come back in that order too.
  let queue = Promise.resolve();
  function post(name, body) {
    const request = queue.then(() => fetch(base + '/session/call/' + name, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    })).then((response) => response.json());
    queue = request.catch(() => {});
    return request;
  }

  // Through the demo page's ov() when it is there, so the call is logged.
  function bridge(name, ...args) {
    if (typeof root.ov === 'function') return root.ov(name, ...args);
    if (typeof root[name] === 'function') return root[name](...args);
    return undefined;
  }

  function decodeBase64(text) {
    const bytes = Uint8Array.from(atob(String(text)), (c) => c.charCodeAt(0));
    return new TextDecoder().decode(bytes);
  }

  function unescapeXml(text) {
    return text.replace(/&(lt|gt|amp|apos|quot|#(\d+)|#x([0-9a-fA-F]+));/g, (all, name, dec, hex) => {
      if (dec) return String.fromCodePoint(Number(dec));
      if (hex) return String.fromCodePoint(parseInt(hex, 16));
      return { lt: '<', gt: '>', amp: '&', apos: "'", quot: '"' }[name];
    });
  }

  // The client writes its elements on one line with single-quoted, escaped values.
  function attributesOf(xml) {
    const attributes = {};
    const pattern = /([A-Za-z_][\w.-]*)\s*=\s*(?:'([^']*)'|"([^"]*)")/g;
    const start = xml.indexOf('<');
    const end = xml.indexOf('>', start);
    const tag = xml.substring(start, end < 0 ? xml.length : end);
    let match;
    while ((match = pattern.exec(tag)) !== null) attributes[match[1]] = unescapeXml(match[2] ?? match[3]);
    return attributes;
  }

  const operations = [
    'version', 'S_APIAuthenticateTicket', 'S_APIGetCompanyIdFromTicket', 'S_IsValidServerAdminTicket',
    'S_IsValidCompanyAdminTicket', 'S_APIGetCompanies', 'S_APIGetColorLAB', 'S_APISendArbitraryEmailEx',
    'S_getServerPrefs', 'S_updateServerPrefs', 'S_APIGetCompleteProofXMLString', 'S_APIGetProfileIDV6',
    'S_APIAddProfileRecordV6', 'S_APIUploadProfileChunkV6', 'S_APIUploadColorFileChunk', 'S_APIImportColorLibrary',
    'S_APIUploadSubstrateFileChunk', 'S_APIImportSubstrate', 'S_APIGetFavoriteProfilesXML',
    'S_APIAssignProfiles2Company', 'S_APIUnAssignProfilesFromCompany', 'S_APIRemoveSelectedProfilesFromServer',
    'S_APIGetSpotColorLibrariesXML', 'S_CreateColorLibrary', 'S_APIAddLabColorToLibrary',
    'S_APIAddColorLibraryToCompany', 'S_APIGetSubstratesXML', 'S_APIRemoveColorFromColorLibrary',
    'S_APIRemoveColorLibrary', 'S_APIRemoveSubstrateFromCompany',
  ];
  const proxy = {};
  for (const op of operations) {
    proxy[op] = function (params, async, success, failure) {
      // A transport failure counts as a failed operation; an error thrown by
      // the caller's own callback does not.
      post('ws', { op, params: params || {} })
        .catch(() => ({ ok: false }))
        .then((answer) => {
          if (answer.ok) {
            if (typeof success === 'function') success(answer.res ?? null, null, answer.text ?? '', proxy);
          } else if (typeof failure === 'function') {
            failure(null, null, '', proxy);
          }
        });
    };
  }
  root.proxy = proxy;
  if (typeof root.ticket === 'undefined') root.ticket = 'demo-ticket';

  root.loadWSDLFile = function (callback) {
    // The description is built in: the proxy above is the whole service.
    if (typeof callback === 'function') setTimeout(() => callback(), 0);
  };

  let currentImage = 0;

  root.appendImageNote = function (proofID, b64) {
    const note = attributesOf(decodeBase64(b64));
    const objectID = Number(note.ObjectID || 0);
    post('appendImageNote', { proofID, proofImageID: objectID > 0 ? objectID : currentImage, note })
      .then((answer) => { if (answer.ok) bridge('viewer_newNoteAddedCallback', answer.id); });
  };
  root.updateImageNote = function (proofID, b64) {
    post('updateImageNote', { proofID, note: attributesOf(decodeBase64(b64)) });
  };
  root.deleteImageNotes = function (proofID, b64) {
    const ids = [];
    decodeBase64(b64).replace(/<id value='([^']*)'\/>/g, (all, id) => { ids.push(id); return all; });
    post('deleteImageNotes', { proofID, ids });
  };
  root.checkImageIsLocked = function (proofImageID) {
    currentImage = Number(proofImageID);
    post('checkImageIsLocked', { proofImageID: currentImage })
      .then((answer) => bridge('viewer_setImageLockedCallback', Boolean(answer.locked)));
  };
  root.refreshImageNotes = function (proofImageID) {
    post('imageNotes', { proofImageID: Number(proofImageID) })
      .then((answer) => { if (answer.xml) bridge('viewer_updateNotesCallback', answer.xml); });
  };
  root.calculateSignoffsAndUpdate = function (proofID) {
    post('calculateSignoffsAndUpdate', { proofID: Number(proofID) })
      .then((answer) => bridge('viewer_calculateSignoffCallback', answer.texts));
  };
  root.updateProofImage = function (b64) {
    const xml = decodeBase64(b64);
    const head = attributesOf(xml);
    const fields = [];
    const pattern = /<field\b[^>]*\/>/g;
    let match;
    while ((match = pattern.exec(xml)) !== null) {
      const field = attributesOf(match[0]);
      fields.push({ name: field.name || '', value: field.value || '' });
    }
    post('updateProofImage', { proofID: Number(head.proofID), proofImageID: Number(head.proofImageID), fields });
  };
})();
